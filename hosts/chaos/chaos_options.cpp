#include "chaos_options.h"

#include <cwchar>

namespace chaos {

namespace {

const hosts::HostUsage kUsage = {
    L"rwchaos",
    L"[-path <module>] [-seed <n>] [-seconds <s> | -steps <n>] [-reconnect-limit <ms>]\n"
    L"       [-handle-tolerance <n>] [-private-tolerance <bytes>] [-verbose]",
    L"  -path <module>        the device module (default: its \"Device Path\")\n"
    L"  -seed <n>             the seed of the step sequence (decimal or 0x hex; default: from\n"
    L"                        the clock, printed at the start)\n"
    L"  -seconds <s>          length of the run (60); the step under way is finished\n"
    L"  -steps <n>            run exactly the first n steps of the seed (to replay a failure)\n"
    L"  -reconnect-limit <ms> a reconnect (workstation start to its first verified cycle)\n"
    L"                        slower than this fails the run (10000)\n"
    L"  -handle-tolerance <n> growth of the mixer's handle count allowed (16)\n"
    L"  -private-tolerance <bytes> growth of the mixer's private bytes allowed (4194304)\n"
    L"  -verbose              a line per step\n"
    L"  -help, -?             this text\n"
    L"Steps: the workstation killed and started again, the device closed and opened again,\n"
    L"stalls of the workstation (half a time-out to five), sample rate and buffer changes,\n"
    L"a refused format, channel layout changes (the device and the workstation started\n"
    L"again), transport (play, stop, jump, loop on and off, tempo), the idle poll withheld,\n"
    L"the pipe from the workstation flooded while the idle poll is withheld.\n",
};

const wchar_t kExitStatuses[] =
    L"  0  every sample verified, no hang, no leak (or -help)\n"
    L"  1  bad arguments\n"
    L"  2  the device could not be found, loaded or opened\n"
    L"  4  a wrong sample, a silence the link did not announce, a reconnect past the limit,\n"
    L"     or the mixer's handles or private bytes grew past their tolerance\n"
    L"  5  a step passed its deadline (a hang); the seed and the step are printed\n";

}  // namespace

const hosts::OptionName kOptions[] = {
    {L"-path", true},  {L"-seed", true},  {L"-seconds", true},          {L"-steps", true},
    {L"-reconnect-limit", true}, {L"-handle-tolerance", true}, {L"-private-tolerance", true}, {L"-verbose", false},
};

Parsed ParseOptions(int argc, wchar_t** argv, Options* o) {
  auto toU64 = [](const wchar_t* t, wchar_t** e) { return static_cast<uint64_t>(wcstoull(t, e, 0)); };
  auto toU32 = [](const wchar_t* t, wchar_t** e) { return static_cast<uint32_t>(wcstoul(t, e, 10)); };
  auto toI64 = [](const wchar_t* t, wchar_t** e) { return static_cast<int64_t>(wcstoll(t, e, 10)); };
  auto toDouble = [](const wchar_t* t, wchar_t** e) { return wcstod(t, e); };
  auto set = [&](const std::wstring& a, const wchar_t* v) {
    if (a == L"-verbose") return o->verbose = true;
    if (a == L"-path") return !(o->path = v).empty();
    if (a == L"-seed") return o->seedGiven = hosts::WholeNumber(v, &o->seed, toU64);
    if (a == L"-seconds") return hosts::WholeNumber(v, &o->seconds, toDouble) && o->seconds >= 0;
    if (a == L"-steps") return hosts::WholeNumber(v, &o->steps, toI64) && o->steps >= 0;
    if (a == L"-reconnect-limit")
      return hosts::WholeNumber(v, &o->reconnectLimitMs, toU32) && o->reconnectLimitMs > 0;
    if (a == L"-handle-tolerance") return hosts::WholeNumber(v, &o->handleTolerance, toU32);
    return hosts::WholeNumber(v, &o->privateTolerance, toU64);  // -private-tolerance
  };
  switch (hosts::WalkOptions(kUsage, kExitStatuses, kOptions, sizeof kOptions / sizeof kOptions[0], argc, argv, set)) {
    case hosts::Walked::kHelp: return Parsed::kHelp;
    case hosts::Walked::kBad: return Parsed::kBad;
    case hosts::Walked::kRun: break;
  }
  return Parsed::kRun;
}

}  // namespace chaos
