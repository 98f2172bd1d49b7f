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
