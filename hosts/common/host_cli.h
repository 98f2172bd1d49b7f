// What makes the two hosts behave like command-line tools: their help
// (-help or -?), the usage line for an option they do not know, and failures
// reported in words with their code. Both print to the console (stdout for
// the help, stderr for the rest) and leave the exit status to the caller.
#pragma once
#include <windows.h>

#include <string>

namespace hosts {

// Exit status of a host when it was asked for its help.
constexpr int kExitHelp = 0;
// Exit status for bad arguments (an unknown option, a missing value).
constexpr int kExitUsage = 1;

struct HostUsage {
  const wchar_t* program;   // "rwmixer"
  const wchar_t* synopsis;  // "[options]": what follows the program's name
  const wchar_t* options;   // one line per option, as printed by -help
};

// -help, -?, /? and --help (any case).
bool IsHelpOption(const std::wstring& arg);
// -version, --version (any case).
bool IsVersionOption(const std::wstring& arg);
// "<program> <version> (commit <commit>, build <n>)" on stdout.
void PrintVersion(const wchar_t* program);
// The problem when `option` is the second of a pair in `seen` that exclude
// each other (each pair is two options, {first, second}), or has been seen
// before; empty otherwise. `seen` holds the options read so far.
std::wstring ConflictingOption(const std::wstring& option, const std::wstring* seen, size_t seenCount,
                               const wchar_t* const (*exclusive)[2], size_t exclusiveCount);
// The help: the usage line, the options, and the exit statuses.
void PrintHelp(const HostUsage& usage, const wchar_t* exitStatuses);
// "<program>: <problem>", the usage line and a pointer to -help, on stderr.
void PrintUsageError(const HostUsage& usage, const std::wstring& problem);

// A whole-text number through `convert` (a wcsto* call taking the text and
// the end pointer); false, and *out untouched, for anything else.
template <typename T, typename Convert>
bool WholeNumber(const wchar_t* text, T* out, Convert convert) {
  wchar_t* end = nullptr;
  const T v = convert(text, &end);
  if (!text[0] || end == text || *end) return false;
  *out = v;
  return true;
}

// What a walk over a command line found.
enum class Walked { kRun, kHelp, kBad };
// One option a host knows: a flag (no value) or an option with a value.
struct OptionName {
  const wchar_t* name;
  bool takesValue;
};
// Walks argv[1..argc-1]: a help option prints the help (kHelp); a known
// flag calls set(name, nullptr), a known option with a value takes the next
// argument and calls set(name, value), which returns false for a bad value;
// an unknown option, a missing value or a bad one prints the problem and the
// usage line (kBad).
template <typename Set>
Walked WalkOptions(const HostUsage& usage, const wchar_t* exitStatuses, const OptionName* names, size_t count,
                   int argc, wchar_t** argv, Set set) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (IsHelpOption(a)) {
      PrintHelp(usage, exitStatuses);
      return Walked::kHelp;
    }
    const OptionName* known = nullptr;
    for (size_t k = 0; k < count && !known; ++k)
      if (a == names[k].name) known = &names[k];
    if (!known) {
      PrintUsageError(usage, L"unknown option " + a);
      return Walked::kBad;
    }
    if (known->takesValue && i + 1 >= argc) {
      PrintUsageError(usage, L"option " + a + L" needs a value");
      return Walked::kBad;
    }
    const wchar_t* value = known->takesValue ? argv[++i] : nullptr;
    if (!set(a, value)) {
      PrintUsageError(usage, L"bad value for " + a + L": " + value);
      return Walked::kBad;
    }
  }
  return Walked::kRun;
}

// The system's text for a Win32 error or an HRESULT in one line, without its
// line ends; empty when the system has none. A place for a name in the text
// ("%1") gets `subject` (the file or module the error is about), or "it".
std::wstring SystemErrorText(DWORD code, const std::wstring& subject = L"");
// "<program>: <what>: <reason> (<code>)" on stderr; the reason is left out
// when empty.
void ReportFailure(const wchar_t* program, const std::wstring& what, const std::wstring& reason,
                   const std::wstring& code);
// The code as "system error 126" and as "0x8004E007".
std::wstring SystemErrorCode(DWORD code);
std::wstring StatusCode(HRESULT status);

}  // namespace hosts
