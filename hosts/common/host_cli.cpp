/*
 * Recognises the help and version options, finds clashes between options, and puts help, usage
 * errors and failures into words on the console. WalkOptions calls IsHelpOption, PrintHelp and
 * PrintUsageError while it reads the arguments. For a failed system call, rwmixer gets the words
 * from SystemErrorText and the label from SystemErrorCode, then hands both to ReportFailure.
 * Nothing here keeps state between calls or ends the process.
 */
#include "host_cli.h"

#include <cstdio>
#include <cwchar>

namespace hosts {

bool IsHelpOption(const std::wstring& arg) {
  return _wcsicmp(arg.c_str(), L"-help") == 0 || _wcsicmp(arg.c_str(), L"--help") == 0 || arg == L"-?" ||
         arg == L"/?";
}

bool IsVersionOption(const std::wstring& arg) {
  return _wcsicmp(arg.c_str(), L"-version") == 0 || _wcsicmp(arg.c_str(), L"--version") == 0;
}

std::wstring ConflictingOption(const std::wstring& option, const std::wstring* seen, size_t seenCount,
                               const wchar_t* const (*exclusive)[2], size_t exclusiveCount) {
  for (size_t i = 0; i < seenCount; ++i) {
    if (seen[i] == option) return L"option " + option + L" is given twice";
    for (size_t p = 0; p < exclusiveCount; ++p) {
      // A pair matches in either order: {-x, -y} reports -y after -x as well as -x after -y.
      const std::wstring a = exclusive[p][0], b = exclusive[p][1];
      if ((seen[i] == a && option == b) || (seen[i] == b && option == a))
        return L"options " + seen[i] + L" and " + option + L" exclude each other";
    }
  }
  return L"";
}

void PrintHelp(const HostUsage& usage, const wchar_t* exitStatuses) {
  wprintf(L"usage: %ls %ls\n\noptions:\n%ls\nexit status:\n%ls", usage.program, usage.synopsis, usage.options,
          exitStatuses);
  fflush(stdout);
}

void PrintUsageError(const HostUsage& usage, const std::wstring& problem) {
  fwprintf(stderr, L"%ls: %ls\nusage: %ls %ls\n(%ls -help lists the options)\n", usage.program, problem.c_str(),
           usage.program, usage.synopsis, usage.program);
}

std::wstring SystemErrorText(DWORD code, const std::wstring& subject) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out;
  // n is 0 when the system has no text, which leaves the result empty. A run of line ends and tabs
  // becomes one space, and none at the start, so "a\r\nb" gives "a b".
  for (DWORD i = 0; i < n; ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n' || c == L'\t') {
      if (!out.empty() && out.back() != L' ') out += L' ';
    } else {
      out += c;
    }
  }
  if (text) LocalFree(text);
  // The text is taken without its inserts (the caller has no argument list
  // for them); the one a system text names is the subject.
  const std::wstring name = subject.empty() ? L"it" : subject;
  // The search resumes behind the inserted name, so a subject that itself holds "%1" is not
  // expanded again and the loop ends.
  for (size_t at = 0; (at = out.find(L"%1", at)) != std::wstring::npos; at += name.size()) out.replace(at, 2, name);
  while (!out.empty() && (out.back() == L' ' || out.back() == L'.')) out.pop_back();
  return out;
}

void ReportFailure(const wchar_t* program, const std::wstring& what, const std::wstring& reason,
                   const std::wstring& code) {
  if (reason.empty())
    fwprintf(stderr, L"%ls: %ls (%ls)\n", program, what.c_str(), code.c_str());
  else
    fwprintf(stderr, L"%ls: %ls: %ls (%ls)\n", program, what.c_str(), reason.c_str(), code.c_str());
}

std::wstring SystemErrorCode(DWORD code) { return L"system error " + std::to_wstring(code); }

std::wstring StatusCode(HRESULT status) {
  wchar_t text[16];
  _snwprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(status));
  // _snwprintf writes no terminator when the text fills the buffer; "0x8004E007" takes 10 of the
  // 16 places.
  text[15] = 0;
  return text;
}

}  // namespace hosts
