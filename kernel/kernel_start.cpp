// Kernel start and stop, the top of the kernel: one table of steps of the
// families, started in order at process attach and stopped in reverse order
// at detach.
#include "kernel_start.h"

#include "colour/colour.h"
#include "colour/cursor.h"
#include "colour/font.h"
#include "colour/monitor.h"
#include "inat/inat.h"
#include "kx.h"
#include "lang/lang_record.h"
#include "printf/printf.h"
#include "support/module_instance.h"
#include "support/multimedia.h"
#include "sysinfo/cpu_support.h"
#include "time/timer.h"

namespace kx {
namespace {

struct StartStep {
  const char* name;
  bool (*start)(HINSTANCE module);  // false: the kernel does not start
  void (*stop)();                   // may be null
};

bool StartErrorMode(HINSTANCE) {
  // No critical-error or open-file error boxes from the system on behalf of
  // the module's callers; the process's other error-mode flags stay.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return true;
}

bool StartTimers(HINSTANCE) {
  kx::TimerStart();
  return true;
}

bool StartProcessorFeatures(HINSTANCE) {
  // Detected once; leaves the loading thread's floating-point state alone.
  kx::CpuSupport();
  return true;
}

bool StartKernelLang(HINSTANCE module) { return kx::OpenKernelLang(module); }

bool FinishTimerStart(HINSTANCE) {
  KxTimer_LateInitialize();
  return true;
}

bool StartFonts(HINSTANCE) { return true; }

// The multimedia library is loaded at its first use; the stop lets go of it.
bool StartMultimedia(HINSTANCE) { return true; }

// The order of the kernel's start; each service is stopped in reverse.
const StartStep kStartSteps[] = {
    {"error mode", StartErrorMode, nullptr},
    {"timers", StartTimers, nullptr},
    {"multimedia library", StartMultimedia, MultimediaStop},
    {"processor features", StartProcessorFeatures, nullptr},
    {"interface cursors", CursorStart, CursorStop},
    {"monitor functions", MonitorStart, MonitorStop},
    {"interface colours", ColourStart, ColourStop},
    {"interface fonts", StartFonts, FontStop},
    {"token table", StartTokenTable, StopTokenTable},
    {"kernel language record", StartKernelLang, kx::CloseKernelLang},
    {"internationals", StartInternationals, nullptr},
    {"timer late start", FinishTimerStart, nullptr},
};

constexpr int kStepCount = sizeof(kStartSteps) / sizeof(kStartSteps[0]);

int g_started = 0;  // number of steps of kStartSteps that are running

}  // namespace

bool KernelStart(HINSTANCE module) {
  SetModuleInstance(module);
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
  SetModuleInstance(nullptr);
}

}  // namespace kx
