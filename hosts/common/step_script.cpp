// Scripts of timed steps for the hosts.
#include "step_script.h"

#include <cwchar>

namespace hosts {

namespace {

bool ParseInt(const std::wstring& s, int64_t* out) {
  // Without this test an empty text would pass as 0, since wcstoll would stop right at the
  // terminator. Trailing characters fail too, as in "12x".
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  const long long v = wcstoll(s.c_str(), &end, 10);
  if (!end || *end) return false;
  *out = v;
  return true;
}

// Keeps empty parts and returns at least one, so fields[0] below exists even for an empty name.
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

// Steps keep the order of the text and are not sorted by cycle. The mixer applies them in that
// order, so in "play@20,stop@10" the stop waits until cycle 20.
bool ParseSteps(const std::wstring& text, std::vector<Step>* steps, std::wstring* error) {
  steps->clear();
  if (text.empty()) return true;
  for (const std::wstring& item : Split(text, L',')) {
    const size_t at = item.rfind(L'@');
    int64_t cycle = 0;
    if (at == std::wstring::npos || !ParseInt(item.substr(at + 1), &cycle) || cycle < 0 || cycle > 0x7FFFFFFF) {
      *error = L"step without @cycle: " + item;
      return false;
    }
    // "loop:0:98304:1@80" gives the name loop, the arguments 0, 98304 and 1, and cycle 80.
    const std::vector<std::wstring> fields = Split(item.substr(0, at), L':');
    Step s;
    s.name = fields[0];
    s.atCycle = static_cast<uint32_t>(cycle);
    for (size_t i = 1; i < fields.size(); ++i) {
      int64_t v = 0;
      if (!ParseInt(fields[i], &v)) {
        *error = L"bad number in step: " + item;
        return false;
      }
      s.args.push_back(v);
    }
    steps->push_back(s);
  }
  return true;
}

bool CheckSteps(const std::vector<Step>& steps, const StepShape* shapes, size_t shapeCount, std::wstring* error) {
  for (const Step& s : steps) {
    bool known = false;
    // A name may have several shapes with different counts; one match is enough. Argument values
    // are not checked here.
    for (size_t i = 0; i < shapeCount; ++i)
      if (s.name == shapes[i].name && s.args.size() == shapes[i].args) known = true;
    if (!known) {
      *error = L"unknown step or wrong argument count: " + s.name;
      return false;
    }
  }
  return true;
}

}  // namespace hosts
