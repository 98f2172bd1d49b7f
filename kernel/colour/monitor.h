// Multiple-monitor functions, resolved at kernel start.
#pragma once
#include <windows.h>

namespace kx {

// Resolves the system's multiple-monitor functions from user32; with
// useSystem false the single-monitor behaviour is used even when the
// system has them (so that it can be exercised on any system).
bool MonitorStart(HINSTANCE module);
void MonitorResolve(bool useSystem);
void MonitorStop();

}  // namespace kx
