// The console's interrupt (Ctrl-C, Ctrl-Break) for the hosts: once caught, it
// no longer ends the process; the host looks at Interrupted() at its cycle
// boundaries, stops there, finishes its files and its summary, and exits with
// kExitInterrupted. Under Wine a SIGINT to the process arrives as Ctrl-C.
#pragma once
#include <windows.h>

namespace hosts {

// Exit status of a host that stopped on the console's interrupt (as shells
// report a program ended by SIGINT).
constexpr int kExitInterrupted = 130;

// Installs the handler; false when the system refused it.
bool CatchInterrupt();
// True from the first interrupt on. A plain read of a flag: cheap enough for
// every audio cycle.
bool Interrupted();
// An event (manual reset) that is set from the first interrupt on, for a
// thread that waits instead of looking at Interrupted(); null before
// CatchInterrupt, or when it could not be made.
HANDLE InterruptEvent();

}  // namespace hosts
