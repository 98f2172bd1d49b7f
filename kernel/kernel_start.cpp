// Kernel start and stop: one table of steps, started in order at process
// attach and stopped in reverse order at detach.
#include "kernel_start.h"

#include "cpu_support.h"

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
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  return true;
}

bool StartProcessorFeatures(HINSTANCE) {
  // Detected once; leaves the loading thread's floating-point state alone.
  kx::CpuSupport();
  return true;
}

// The order of the kernel's start; each service is stopped in reverse.
const StartStep kStartSteps[] = {
    {"error mode", StartErrorMode, nullptr},
    {"processor features", StartProcessorFeatures, nullptr},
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
