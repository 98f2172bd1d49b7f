#include "workstation_options.h"

#include <cwchar>
#include <vector>

namespace workstation {

namespace {

const hosts::HostUsage kUsage = {
    L"tarn60",
    L"-REWIREDEVICE [-script <steps>] [-log <path>] [-timeout <ms>] [-settings <app>] [-render-us <lo>:<hi>]\n"
    L"       [-render-times <path>] [-version]",
    L"  -REWIREDEVICE     run as a ReWire device (required; a mixer's device starts it so)\n"
    L"  -script <steps>   requests to send: play, stop, locate:<ticks>, loop:<start>:<length>:<on>,\n"
    L"                    halt, stall:<ms>, each @<cycle>; ticks at 24576 a quarter, cycles rendered\n"
    L"  -log <path>       write what happened (render calls of port 0, notifications, requests,\n"
    L"                    and per cycle \"position <cycle> <record's sample position>\n"
    L"                    <GetSamplePosition>\") to a text file at the end\n"
    L"  -timeout <ms>     give up when no quit request came by then (120000)\n"
    L"  -settings <app>   metrics application name (\"Tarn Pro\")\n"
    L"  -render-us <lo>:<hi>  make each cycle's rendering take a random extra lo to hi us (busy)\n"
    L"  -render-times <path>  measure the render calls of every cycle and write their median,\n"
    L"                    99th percentile and maximum to a text file at the end\n"
    L"  -version          the version, commit and build number\n"
    L"  -help, -?         this text\n"
    L"The options may also come from the environment variable TARN60_OPTIONS; each may be given\n"
    L"once in both together. Ctrl-C shuts the workstation down cleanly at a cycle boundary\n"
    L"(its log and render times are written).\n",
};

const wchar_t kExitStatuses[] =
    L"  0  a clean quit (or -help)\n"
    L"  1  bad arguments\n"
    L"  2  the driver could not be loaded, or a driver step failed\n"
    L"  3  no quit request within the time-out\n"
    L"  130  interrupted (Ctrl-C)\n";

}  // namespace

Parsed ParseOptions(int argc, wchar_t** argv, Options* o) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  wchar_t env[4096];
  const DWORD n = GetEnvironmentVariableW(L"TARN60_OPTIONS", env, 4096);
  if (n > 0 && n < 4096) {
    int count = 0;
    wchar_t** extra = CommandLineToArgvW((std::wstring(L"x ") + env).c_str(), &count);
    for (int i = 1; extra && i < count; ++i) args.push_back(extra[i]);
    if (extra) LocalFree(extra);
  }
  std::vector<std::wstring> seen;  // the options with a value read so far
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (hosts::IsHelpOption(a)) {
      hosts::PrintHelp(kUsage, kExitStatuses);
      return Parsed::kHelp;
    }
    if (hosts::IsVersionOption(a)) {
      hosts::PrintVersion(kUsage.program);
      return Parsed::kHelp;
    }
    if (_wcsicmp(a.c_str(), L"-REWIREDEVICE") == 0) {
      o->rewireDevice = true;
      continue;
    }
    if (a != L"-script" && a != L"-log" && a != L"-timeout" && a != L"-settings" && a != L"-render-us" &&
        a != L"-render-times") {
      ReportBadArguments(L"unknown option " + a);
      return Parsed::kBad;
    }
    if (i + 1 >= args.size()) {
      ReportBadArguments(L"option " + a + L" needs a value");
      return Parsed::kBad;
    }
    const std::wstring conflict = hosts::ConflictingOption(a, seen.data(), seen.size(), nullptr, 0);
    if (!conflict.empty()) {
      ReportBadArguments(conflict);
      return Parsed::kBad;
    }
    seen.push_back(a);
    const std::wstring& v = args[++i];
    if (a == L"-script") {
      o->script = v;
    } else if (a == L"-log") {
      o->logPath = v;
    } else if (a == L"-settings") {
      o->settingsApp = v;
    } else if (a == L"-render-times") {
      o->renderTimesPath = v;
    } else if (a == L"-render-us") {
      wchar_t* colon = nullptr;
      wchar_t* end = nullptr;
      o->renderLoUs = wcstoul(v.c_str(), &colon, 10);
      if (colon != v.c_str() && *colon == L':') o->renderHiUs = wcstoul(colon + 1, &end, 10);
      if (!end || end == colon + 1 || *end || o->renderHiUs < o->renderLoUs || o->renderHiUs > 1000000) {
        ReportBadArguments(L"bad value for -render-us: " + v);
        return Parsed::kBad;
      }
    } else {
      wchar_t* end = nullptr;
      o->timeoutMs = wcstoul(v.c_str(), &end, 10);
      if (v.empty() || *end) {
        ReportBadArguments(L"bad value for -timeout: " + v);
        return Parsed::kBad;
      }
    }
  }
  return Parsed::kRun;
}

void ReportBadArguments(const std::wstring& problem) { hosts::PrintUsageError(kUsage, problem); }

}  // namespace workstation
