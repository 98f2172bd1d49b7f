// Runs rwmixer.exe on the module of the build (through the library stand-in;
// it starts tarn60.exe itself) and collects its exit status and output.
#pragma once
#include <string>

#include "captured_run.h"
#include "test_paths.h"

namespace kxtest {

struct MixerRun : CapturedRun {
  bool Has(const char* part) const { return output.find(part) != std::string::npos; }
};

inline MixerRun RunMixer(const std::wstring& args) {
  MixerRun r;
  static_cast<CapturedRun&>(r) =
      RunCaptured(L"\"" + OutDir() + L"\\rwmixer.exe\" -path \"" + ModulePath() + L"\" " + args);
  return r;
}

}  // namespace kxtest
