// The formatter and its directive parser: arbitrary formats, with
// arguments and as plain text, into outputs of every capacity. The locale
// services are small stand-ins that check what the core hands them.
#include <cstdarg>
#include <cstdio>

#include "fuzz_input.h"
#include "printf/pure/printf_core.h"
#include "time/pure/number_layout.h"

namespace fmt = kx::fmt;

namespace {

// Formats take at most one argument slot per character ("%f": two
// characters, a double's two slots), so every format of kMaxFormat
// characters finds its arguments among kSlots.
constexpr size_t kMaxFormat = 96;
constexpr size_t kSlots = 104;

// Every argument slot: a text pointer, valid as a wide and as a narrow text
// (its bytes read narrow end at its first character's high byte).
const wchar_t kArgText[] = L"arg";

// The kernel's own layout with fixed separators; it reads the whole number
// text the core passes.
size_t FormatNumber(const wchar_t* number, size_t length, wchar_t* out, size_t capacity, kx::NumberStyle style,
                    int fraction) {
  KX_FUZZ_CHECK(capacity > 0 && fraction >= -1);
  static const kx::num::NumberLocale kLocale{L"'", L",", 32, true};
  size_t n = kx::num::LayOutNumberText(number, length, kLocale, style, fraction, out, capacity);
  KX_FUZZ_CHECK(n < capacity && out[n] == 0);
  return n;
}

bool Token(const wchar_t* name, size_t length, fmt::Output& out) {
  if (length == 0 || name[0] != L'T') return false;
  out.Append(name, length);
  return true;
}

size_t Widen(const char* text, size_t length, wchar_t* out, size_t capacity) {
  size_t n = length < capacity ? length : capacity;
  for (size_t i = 0; i < n; ++i) out[i] = wchar_t(static_cast<unsigned char>(text[i]));
  return n;
}

const fmt::Env kEnv = {{L",", L";", L":", L":", L".", L",", L"|", L""}, FormatNumber, Token, Widen};

void WithArguments(fmt::Output& out, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  fmt::Format(out, format, &args, kEnv, fmt::Mode::kFormat);
  va_end(args);
}

#define KX_ARG4 kArgText, kArgText, kArgText, kArgText
#define KX_ARG16 KX_ARG4, KX_ARG4, KX_ARG4, KX_ARG4
#define KX_ARG104 KX_ARG16, KX_ARG16, KX_ARG16, KX_ARG16, KX_ARG16, KX_ARG16, KX_ARG4, KX_ARG4
static_assert(kSlots == 104, "KX_ARG104 passes kSlots arguments");

void Check(const fmt::Output& out, const wchar_t* buffer, size_t cap) {
  if (cap == 0) {
    KX_FUZZ_CHECK(out.size() == 0);
    return;
  }
  KX_FUZZ_CHECK(out.size() < cap && buffer[out.size()] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t cap = in.ConsumeIntegralInRange<size_t>(0, 300);
  const bool plain_text = in.ConsumeBool();
  kxfuzz::Text format = kxfuzz::TakeText(in, kMaxFormat, true);

  std::unique_ptr<wchar_t[]> buffer(new wchar_t[cap ? cap : 1]);
  fmt::Output out(buffer.get(), cap);
  if (plain_text)
    fmt::Format(out, format.get(), nullptr, kEnv, fmt::Mode::kText);
  else
    WithArguments(out, format.get(), KX_ARG104);
  Check(out, buffer.get(), cap);
  return 0;
}
