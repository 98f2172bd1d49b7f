// Kernel start and stop: one table of steps, started in order at process
// attach and stopped in reverse order at detach.
#include "kernel_start.h"

#include "colour.h"
#include "cursor.h"
#include "font.h"
#include "inat.h"
#include "monitor.h"
#include "printf.h"

namespace kx {
namespace {

struct StartStep {
  const char* name;
  bool (*start)(HINSTANCE module);  // false: the kernel does not start
  void (*stop)();                   // may be null
};

bool StartErrorMode(HINSTANCE) {
  // No critical-error or open-file error boxes from the system on behalf of
  // the module's callers.
  UINT mode = SetErrorMode(0);
  SetErrorMode(mode | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return true;
}

bool StartFonts(HINSTANCE) { return true; }

// The order of the kernel's start; each service is stopped in reverse.
const StartStep kStartSteps[] = {
    {"error mode", StartErrorMode, nullptr},
    {"interface cursors", CursorStart, CursorStop},
    {"monitor functions", MonitorStart, MonitorStop},
    {"interface colours", ColourStart, ColourStop},
    {"interface fonts", StartFonts, FontStop},
    {"token table", StartTokenTable, StopTokenTable},
    {"internationals", StartInternationals, nullptr},
};

constexpr int kStepCount = sizeof(kStartSteps) / sizeof(kStartSteps[0]);

HINSTANCE g_module = nullptr;
int g_started = 0;  // number of steps of kStartSteps that are running

}  // namespace

bool KernelStart(HINSTANCE module) {
  g_module = module;
  for (g_started = 0; g_started < kStepCount; ++g_started) {
    if (!kStartSteps[g_started].start(module)) {
      KernelStop();
      return false;
    }
  }
  return true;
}

void KernelStop() {
  while (g_started > 0) {
    --g_started;
    if (kStartSteps[g_started].stop) kStartSteps[g_started].stop();
  }
  g_module = nullptr;
}

HINSTANCE ModuleInstance() { return g_module; }

}  // namespace kx
