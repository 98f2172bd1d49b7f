// Transport script of the workstation.
#include "workstation_script.h"

#include <cwchar>
#include <cwctype>

namespace tarn {

namespace {

// Accepts only text that is a number to its last character; on failure *out is left as it was.
bool ParseInt(const std::wstring& s, int64_t* out) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  const long long v = wcstoll(s.c_str(), &end, 10);
  if (!end || *end) return false;
  *out = v;
  return true;
}

// Keeps empty pieces, so the result has at least one element and f[0] below is valid even for an
// item like "@5".
std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
    if (at == std::wstring::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

// Steps are stored in the order written, not sorted by cycle. After a failure, `steps` still holds
// those parsed before the bad one.
bool ParseScript(const std::wstring& text, std::vector<ScriptStep>* steps, std::wstring* error) {
  steps->clear();
  // Without this, Split would yield one empty item, which fails for want of an @cycle.
  if (text.empty()) return true;
  for (const std::wstring& item : Split(text, L',')) {
    const size_t at = item.find(L'@');
    int64_t cycle = 0;
    if (at == std::wstring::npos || !ParseInt(item.substr(at + 1), &cycle) || cycle < 0) {
      *error = L"step without @cycle: " + item;
      return false;
    }
    const std::vector<std::wstring> f = Split(item.substr(0, at), L':');
    // Fields a kind does not use keep their -1 from the member initializers.
    ScriptStep s{};
    s.atCycle = static_cast<uint32_t>(cycle);
    bool ok = true;
    if (f[0] == L"play" && f.size() == 1) {
      s.kind = StepKind::Play;
    } else if (f[0] == L"stop" && f.size() == 1) {
      s.kind = StepKind::Stop;
    } else if (f[0] == L"halt" && f.size() == 1) {
      s.kind = StepKind::Halt;
    } else if (f[0] == L"locate" && f.size() == 2) {
      s.kind = StepKind::Locate;
      ok = ParseInt(f[1], &s.a);
    } else if (f[0] == L"loop" && f.size() == 4) {
      // "loop:0:98304:1" splits into four pieces, giving a = 0, b = 98304 and on = 1.
      s.kind = StepKind::Loop;
      int64_t on = 0;
      ok = ParseInt(f[1], &s.a) && ParseInt(f[2], &s.b) && ParseInt(f[3], &on);
      s.on = static_cast<int32_t>(on);
    } else {
      ok = false;
    }
    if (!ok) {
      *error = L"unknown step: " + item;
      return false;
    }
    steps->push_back(s);
  }
  return true;
}

}  // namespace tarn
