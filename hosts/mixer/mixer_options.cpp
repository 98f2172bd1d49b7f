/*
 * Turns the command line into an Options in one pass from left to right, stopping at the first
 * help or version request or the first problem. ParseOptions takes bare flags first, then checks
 * an option's name, its value's presence and its conflicts before converting the value straight
 * into the caller's struct. The parser, the help and ReportBadArguments share one usage table, so
 * problems found during parsing and those a caller finds later print the same usage.
 */
#include "mixer_options.h"

#include <cwchar>
#include <vector>

#include "interface/block_owner.h"

namespace mixer {

namespace {

// The defaults in parentheses are plain text, repeated by hand from the initialisers of Options
// (44100, 512, 10, 60000) and the 8192 limit from the -frames test below. A change to one needs
// the same change here.
const hosts::HostUsage kUsage = {
    L"rwmixer",
    L"[-path <module>] [-rate <Hz>] [-frames <N>] [-seconds <s> | -cycles <n>] [-warmup <n>] [-free] [-wav <path>] "
    L"[-script <steps>] [-workstation <options>] [-wait <ms>] [-idle-every <n>] [-expect-timeouts <n>] [-trace-marks]\n"
    L"       [-handoff event|spin|spin:<us>|device-spin|device-spin:<us>] [-handoff-times <path>] [-progress] [-version]",
    L"  -path <module>      the device module (default: its \"Device Path\")\n"
    L"  -rate <Hz>          sample rate (44100)\n"
    L"  -frames <N>         frames per cycle, 1 to 8192 (512)\n"
    L"  -seconds <s>        length of the checked run (10)\n"
    L"  -cycles <n>         length of the checked run in cycles (instead of -seconds)\n"
    L"  -warmup <n>         n cycles at the run's pace before the checked run, outside its figures\n"
    L"                      and its trace marks (0): both sides have learnt the pace by then\n"
    L"  -free               drive cycles as fast as they are answered (default: real time)\n"
    L"  -wav <path>         write the master pair (channels 0 and 1)\n"
    L"  -script <steps>     mixer transport: play, stop, jump:<ticks>, loop:<start>:<end>:<on>,\n"
    L"                      tempo:<milli-bpm>, format:<rate>:<frames>, each @<cycle>; ticks at\n"
    L"                      15360 a quarter; cycles counted from the first streamed cycle\n"
    L"  -workstation <opts> options for the workstation (its TARN60_OPTIONS)\n"
    L"  -wait <ms>          how long to wait for the workstation to stream (60000)\n"
    L"  -idle-every <n>     call the device's idle poll every n cycles (1; 0: never during the run)\n"
    L"  -expect-timeouts <n> the checked run is verified with exactly n time-outs (0), for a\n"
    L"                      workstation scripted to stall\n"
    L"  -trace-marks        mark the checked run's begin and end for a server trace\n"
    L"  -handoff <mode>     how the two sides wait: event (the events only), spin (the device\n"
    L"                      spins first for an adaptive bound and the driver watches for the\n"
    L"                      next request: the default), spin:<us> (a fixed spin bound),\n"
    L"                      device-spin[:<us>] (the device spins, the driver waits on its event);\n"
    L"                      sets TARN_REWIRE_HANDOFF, which the workstation inherits\n"
    L"  -handoff-times <path> write every checked cycle's hand-off time (us, ascending) to a file\n"
    L"  -progress           a status line (cycles so far, late, time-outs) every 2 s; without it one\n"
    L"                      is shown only from 10 s of run on, and only when the output is a terminal\n"
    L"  -version            the version, commit and build number\n"
    L"  -help, -?           this text\n"
    L"Each option may be given once; -seconds and -cycles exclude each other. Ctrl-C stops the run\n"
    L"at a cycle boundary: the WAV file is completed and the summary printed.\n",
};

// Printed with the help only; a usage error does not show it. The numbers are typed out, so they
// must be kept in step with the kExit constants in the header.
const wchar_t kExitStatuses[] =
    L"  0  every sample verified (or -help)\n"
    L"  1  bad arguments\n"
    L"  2  the device could not be found, loaded or opened\n"
    L"  3  the workstation never streamed or never quit\n"
    L"  4  mismatched samples, time-outs (other than the expected), drop-outs, unserved silent\n"
    L"     cycles under a format the link accepts, or the WAV file could not be written\n"
    L"  130  interrupted (Ctrl-C): the summary covers the cycles so far\n";

// Options that exclude each other.
const wchar_t* const kExclusive[][2] = {
    {L"-seconds", L"-cycles"},
};

}  // namespace

// Fields are written as their options are read, so *o is complete only on kRun; after kHelp or
// kBad it may hold some of the values. An option not given leaves its field as the caller set it.
Parsed ParseOptions(int argc, wchar_t** argv, Options* o) {
  // The base is fixed at 10, so "010" reads as ten, not eight.
  auto toU32 = [](const wchar_t* t, wchar_t** e) { return static_cast<uint32_t>(wcstoul(t, e, 10)); };
  auto toI64 = [](const wchar_t* t, wchar_t** e) { return static_cast<int64_t>(wcstoll(t, e, 10)); };
  auto toDouble = [](const wchar_t* t, wchar_t** e) { return wcstod(t, e); };
  std::vector<std::wstring> seen;  // the options with a value read so far
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    // Recognised only where an option is expected: "-wav -help" takes "-help" as the path.
    // Arguments before it have already been checked, so "-rate 0 -help" reports the bad rate.
    if (hosts::IsHelpOption(a)) {
      hosts::PrintHelp(kUsage, kExitStatuses);
      return Parsed::kHelp;
    }
    // Shares kHelp with the help, since in both cases the text is printed and there is nothing to
    // run.
    if (hosts::IsVersionOption(a)) {
      hosts::PrintVersion(kUsage.program);
      return Parsed::kHelp;
    }
    // The bare flags are handled ahead of the value checks, so they can stand last and never
    // consume the next argument.
    if (a == L"-progress") {
      o->progress = true;
      continue;
    }
    if (a == L"-free") {
      o->realtime = false;
      continue;
    }
    if (a == L"-trace-marks") {
      o->traceMarks = true;
      continue;
    }
    // This list and the chain of branches below must name the same options. One named only here
    // would have its value silently swallowed, as ok stays true; one named only below would be
    // rejected as unknown.
    const bool known = a == L"-path" || a == L"-rate" || a == L"-frames" || a == L"-seconds" || a == L"-cycles" || a == L"-warmup" ||
                       a == L"-wav" || a == L"-script" || a == L"-workstation" || a == L"-wait" ||
                       a == L"-idle-every" || a == L"-expect-timeouts" || a == L"-handoff" ||
                       a == L"-handoff-times";
    if (!known) {
      hosts::PrintUsageError(kUsage, L"unknown option " + a);
      return Parsed::kBad;
    }
    if (i + 1 >= argc) {
      hosts::PrintUsageError(kUsage, L"option " + a + L" needs a value");
      return Parsed::kBad;
    }
    // Asked before the option joins seen, so it is not compared with itself. For "-seconds 5
    // -cycles 100", seen holds -seconds when -cycles arrives. A non-empty result is the message to
    // print.
    const std::wstring conflict =
        hosts::ConflictingOption(a, seen.data(), seen.size(), kExclusive, sizeof kExclusive / sizeof kExclusive[0]);
    if (!conflict.empty()) {
      hosts::PrintUsageError(kUsage, conflict);
      return Parsed::kBad;
    }
    seen.push_back(a);
    // Steps over the value, so the loop's own increment lands on the next option.
    const wchar_t* v = argv[++i];
    bool ok = true;
    if (a == L"-path") o->path = v;
    else if (a == L"-wav") o->wav = v;
    else if (a == L"-script") o->script = v;
    else if (a == L"-workstation") o->workstation = v;
    else if (a == L"-handoff-times") o->handoffTimes = v;
    else if (a == L"-handoff") {
      // The parsed mode and bound are dropped; only the verdict counts here, and the text itself
      // is kept in handoff.
      kx::AnswerSpin::Mode mode;
      uint32_t us = 0;
      ok = kx::AnswerSpin::ParseMode(v, &mode, &us);
      o->handoff = v;
    }
    else if (a == L"-rate") ok = hosts::WholeNumber(v, &o->rate, toU32) && o->rate > 0;
    else if (a == L"-frames")
      ok = hosts::WholeNumber(v, &o->frames, toU32) && o->frames > 0 && o->frames <= 8192;
    else if (a == L"-seconds") ok = hosts::WholeNumber(v, &o->seconds, toDouble) && o->seconds >= 0;
    else if (a == L"-cycles") ok = hosts::WholeNumber(v, &o->cycles, toI64) && o->cycles >= 0;
    else if (a == L"-warmup") ok = hosts::WholeNumber(v, &o->warmup, toI64) && o->warmup >= 0;
    else if (a == L"-wait") ok = hosts::WholeNumber(v, &o->waitMs, toU32);
    else if (a == L"-idle-every") ok = hosts::WholeNumber(v, &o->idleEvery, toI64) && o->idleEvery >= 0;
    else if (a == L"-expect-timeouts")
      ok = hosts::WholeNumber(v, &o->expectedTimeouts, toI64) && o->expectedTimeouts >= 0;
    // Range tests run only after a successful conversion, which has already stored the number:
    // "-frames 9000" fails the 8192 limit and ends here.
    if (!ok) {
      hosts::PrintUsageError(kUsage, L"bad value for " + a + L": " + v);
      return Parsed::kBad;
    }
  }
  // Also reached with no arguments. A cycles value still at -1 means -cycles was not given,
  // because parsing accepts only 0 and up.
  return Parsed::kRun;
}

void ReportBadArguments(const std::wstring& problem) { hosts::PrintUsageError(kUsage, problem); }

}  // namespace mixer
