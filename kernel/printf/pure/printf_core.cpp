// Formatter core of KxVPrintF (see printf_core.h).
#include "printf_core.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "time/pure/number_text.h"

namespace kx {
namespace fmt {
namespace {

bool IsTerminator(wchar_t c) {
  switch (c) {
    case L'!': case L'&': case L'*': case L',': case L':': case L'E': case L'G': case L'X':
    case L'c': case L'd': case L'e': case L'f': case L'g': case L'i': case L'o': case L's':
    case L'u': case L'x': case L'z':
      return true;
    default:
      return false;
  }
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

size_t Len(const wchar_t* s) { return s ? std::wcslen(s) : 0; }

// A directive as collected: "%" (for both introducers), then its characters
// up to and including the conversion.
struct Directive {
  wchar_t text[kDirectiveChars + 2];
  size_t length;
  wchar_t conversion() const { return text[length - 1]; }
  bool bare() const { return length == 2; }
  bool Is64() const { return length >= 4 && text[1] == L'I' && text[2] == L'6'; }
};

// Largest width and precision handed to the C library: far beyond what the
// scratch shows (a number of at most 1 + 309 + 1 + kSpecLimit characters,
// padded to kSpecLimit, is cut at kScratchChars exactly as a wider one is).
constexpr size_t kSpecLimit = 1024;

// The printf-style spec of a directive as a narrow format: flags, width,
// precision, "h"/"hh" kept, "ll" for 64-bit integers, other characters of
// the directive dropped; conversion replaces the directive's own.
void NarrowSpec(const Directive& d, char conversion, bool is64, char* spec, size_t cap) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < cap) spec[n++] = c;
  };
  put('%');
  size_t i = 1, end = d.length - 1;
  if (is64) i = 4;  // "%I64": the length modifier itself
  // Width and precision are held at kSpecLimit: the printed text is cut at
  // kScratchChars anyway, and the C library's cost grows with them.
  auto number = [&] {
    if (i >= end || !IsDigit(d.text[i])) return;
    size_t v = 0;
    for (; i < end && IsDigit(d.text[i]); ++i) v = v < kSpecLimit ? v * 10 + size_t(d.text[i] - L'0') : v;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%u", unsigned(v < kSpecLimit ? v : kSpecLimit));
    for (const char* c = digits; *c; ++c) put(*c);
  };
  while (i < end && std::wcschr(L"-+ #0", d.text[i])) put(char(d.text[i++]));
  number();
  if (i < end && d.text[i] == L'.') {
    put('.');
    ++i;
    number();
  }
  size_t h = 0;
  for (; i < end; ++i)
    if (d.text[i] == L'h') ++h;
  if (is64) {
    put('l');
    put('l');
  } else if (std::strchr("diuxXo", conversion)) {
    for (size_t k = 0; k < h && k < 2; ++k) put('h');
  }
  put(conversion);
  spec[n] = 0;
}

// Prints with the narrow spec into scratch (widened); returns its length
// (0 when the formatter wrote nothing).
template <class T>
size_t PrintNumber(const char* spec, T value, wchar_t* scratch) {
  char narrow[kScratchChars];
  int got = std::snprintf(narrow, sizeof narrow, spec, value);
  if (got <= 0) {
    scratch[0] = 0;
    return 0;
  }
  size_t n = size_t(got) < kScratchChars - 1 ? size_t(got) : kScratchChars - 1;
  for (size_t i = 0; i < n; ++i) scratch[i] = wchar_t(static_cast<unsigned char>(narrow[i]));
  scratch[n] = 0;
  return n;
}

class Formatter {
 public:
  Formatter(Output& out, const wchar_t* format, va_list* args, const Env& env, Mode mode)
      : out_(out), f_(format), args_(args), env_(env), mode_(mode) {}

  void Run() {
    size_t i = 0;
    while (f_[i]) {
      wchar_t c = f_[i];
      if (c != L'%' && c != L'$') {
        out_.Put(c);
        ++i;
        continue;
      }
      wchar_t next = f_[i + 1];
      if (c == L'%' && mode_ == Mode::kText) {
        out_.Put(c);
        ++i;
      } else if ((c == L'%' && next == L'%') || (c == L'$' && next == L'%')) {
        out_.Put(L'%');
        i += 2;
      } else if (c == L'$' && next == L'$') {
        out_.Put(L'$');
        i += 2;
      } else if (c == L'$' && next == L'(') {
        i = Parenthesised(i + 2);
      } else {
        i = DirectiveAt(i);
      }
    }
  }

 private:
  bool TakesArguments() const { return mode_ == Mode::kFormat && args_; }

  // In kOneText mode: whether this directive takes the one text argument.
  bool TakesTheText(const Directive& d) {
    if (mode_ != Mode::kOneText || !args_ || textTaken_ || d.conversion() != L's') return false;
    for (size_t i = 1; i + 1 < d.length; ++i)
      if (!std::wcschr(L"-+ #0123456789.", d.text[i])) return false;
    textTaken_ = true;
    return true;
  }

  void Write(const wchar_t* s) { out_.Append(s, Len(s)); }

  void WriteNumber(const wchar_t* digits, size_t length, NumberStyle style, int fraction) {
    size_t room = out_.room();
    if (room == 0) return;
    out_.Grow(env_.format_number(digits, length, out_.tail(), room, style, fraction));
  }

  // "$(": a number literal or a token name. Returns where formatting goes on.
  size_t Parenthesised(size_t i) {
    wchar_t first = f_[i];
    if (IsDigit(first) || first == L'-' || first == L'.') {
      size_t j = i + 1;
      while (IsDigit(f_[j]) || f_[j] == L'.' || f_[j] == L',') ++j;
      if (f_[j] == L')') {
        WriteNumber(f_ + i, j - i, NumberStyle::kGroupedDecimal, -1);
        return j + 1;
      }
      Write(L"$(");
      out_.Append(f_ + i, j - i);
      return j;
    }
    size_t j = i;
    while (f_[j] && f_[j] != L')' && j - i < kScratchChars) ++j;
    if (f_[j] != L')') {
      Write(L"$(");
      out_.Append(f_ + i, j - i);
      return j;
    }
    if (!env_.token || !env_.token(f_ + i, j - i, out_)) {
      Write(L"$(");
      out_.Append(f_ + i, j - i);
      out_.Put(L')');
    }
    return j + 1;
  }

  size_t DirectiveAt(size_t i) {
    bool locale = f_[i] == L'$';
    Directive d;
    d.text[0] = L'%';
    d.length = 1;
    size_t j = i + 1;
    bool terminated = false;
    while (f_[j] && d.length <= kDirectiveChars) {
      wchar_t c = f_[j++];
      d.text[d.length++] = c;
      if (IsTerminator(c)) {
        terminated = true;
        break;
      }
    }
    d.text[d.length] = 0;
    if (!terminated) {
      // Written back with "%" as its introducer; text that is not a format
      // keeps its own characters ("US$" stays "US$").
      if (mode_ == Mode::kText)
        out_.Append(f_ + i, j - i);
      else
        out_.Append(d.text, d.length);
      return j;
    }
    return Convert(d, locale, i, j);
  }

  // Handles a complete directive f_[start, end); returns where formatting
  // goes on.
  size_t Convert(Directive& d, bool locale, size_t start, size_t end) {
    const Separators& s = env_.separators;
    wchar_t conv = d.conversion();
    switch (conv) {
      case L'!':
        return Selected(end, {{L':', s.smpte_whole}, {L'.', s.smpte_nondrop}, {L',', s.smpte_drop}});
      case L'&':
        return Selected(end, {{L':', s.measure_beat}, {L'.', s.beat_tick}, {0, nullptr}});
      case L'*': Write(s.decimal); return end;
      case L',': Write(s.list); return end;
      case L':': Write(s.time); return end;
      default: break;
    }
    if (TakesTheText(d)) {
      StringOrChar(d);
      return end;
    }
    if (!TakesArguments()) {  // never reads an argument that is not there
      out_.Append(f_ + start, end - start);
      return end;
    }
    switch (conv) {
      case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
        Integer(d, locale);
        break;
      case L'e': case L'E': case L'f': case L'g': case L'G':
        Floating(d, locale);
        break;
      case L'z':
        Fixed(d, locale);
        break;
      case L's': case L'c':
        StringOrChar(d);
        break;
    }
    return end;
  }

  struct Choice {
    wchar_t key;
    const wchar_t* separator;
  };

  // "!" and "&": the next character picks a separator and is consumed when
  // the separator is not empty.
  size_t Selected(size_t end, std::initializer_list<Choice> choices) {
    for (const Choice& ch : choices) {
      if (ch.key && f_[end] == ch.key) {
        size_t n = Len(ch.separator);
        if (n == 0) return end;
        out_.Append(ch.separator, n);
        return end + 1;
      }
    }
    return end;
  }

  void Integer(const Directive& d, bool locale) {
    wchar_t conv = d.conversion();
    bool is64 = d.Is64();
    uint64_t bits = is64 ? uint64_t(va_arg(*args_, long long)) : uint64_t(uint32_t(va_arg(*args_, int)));
    bool is_signed = conv == L'd' || conv == L'i';
    bool groupable = is_signed || conv == L'u';
    wchar_t scratch[kScratchChars];
    size_t n;
    if (d.bare() && groupable) {
      n = is_signed ? num::SignedToText(int32_t(uint32_t(bits)), scratch) : num::UnsignedToText(uint32_t(bits), scratch);
    } else {
      char spec[kScratchChars];
      NarrowSpec(d, char(conv), is64, spec, sizeof spec);
      if (is64)
        n = PrintNumber(spec, (long long)bits, scratch);
      else if (is_signed)
        n = PrintNumber(spec, int(uint32_t(bits)), scratch);
      else
        n = PrintNumber(spec, unsigned(uint32_t(bits)), scratch);
    }
    if (locale && groupable)
      WriteNumber(scratch, n, NumberStyle::kGrouped, 0);
    else
      out_.Append(scratch, n);
  }

  void Floating(const Directive& d, bool locale) {
    double v = va_arg(*args_, double);
    wchar_t conv = d.conversion();
    char spec[kScratchChars];
    NarrowSpec(d, char(conv), false, spec, sizeof spec);
    wchar_t scratch[kScratchChars];
    size_t n = PrintNumber(spec, v, scratch);
    if (locale && conv == L'f') {
      WriteNumber(scratch, n, NumberStyle::kGroupedDecimal, -1);
    } else if (locale && (conv == L'g' || conv == L'G') && !std::wcschr(scratch, L'e') &&
               !std::wcschr(scratch, L'E')) {
      WriteNumber(scratch, n, NumberStyle::kDecimal, -1);
    } else {
      out_.Append(scratch, n);
    }
  }

  // "z": exactly introducer, ".", digits, "z" with a non-zero count is fixed
  // point; any other "z" directive is its "d" form.
  void Fixed(Directive& d, bool locale) {
    bool fixed_form = d.length >= 4 && d.text[1] == L'.';
    for (size_t k = 2; fixed_form && k + 1 < d.length; ++k) fixed_form = IsDigit(d.text[k]);
    uint32_t places = fixed_form ? num::LeadingDigits32(d.text + 2) : 0;
    if (!fixed_form || places == 0) {
      d.text[d.length - 1] = L'd';
      Integer(d, locale);
      return;
    }
    int32_t value = va_arg(*args_, int);
    static const double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double divisor = places < 16 ? kPow10[places] : std::pow(10.0, double(places));
    char spec[32];
    std::snprintf(spec, sizeof spec, "%%.%uf", unsigned(places < kSpecLimit ? places : kSpecLimit));
    wchar_t scratch[kScratchChars];
    // The printed text holds the N fraction digits (as many as the scratch
    // holds): both forms keep them.
    size_t n = PrintNumber(spec, double(value) / divisor, scratch);
    WriteNumber(scratch, n, locale ? NumberStyle::kGroupedDecimal : NumberStyle::kDecimal, -1);
  }

  // "s" and "c" as the system's wide formatter prints them: "s" a wide
  // string ("hs" or "S": narrow), "c" a wide character ("hc" or "C":
  // narrow); "-" left-aligns, "0" pads with zeros, width and precision;
  // at most kStringChars characters.
  void StringOrChar(const Directive& d) {
    bool narrow = false, left = false, zero = false;
    size_t width = 0, precision = SIZE_MAX, i = 1, end = d.length - 1;
    for (; i < end && std::wcschr(L"-+ #0", d.text[i]); ++i) {
      if (d.text[i] == L'-') left = true;
      if (d.text[i] == L'0') zero = true;
    }
    for (; i < end && IsDigit(d.text[i]); ++i) width = width < kStringChars ? width * 10 + (d.text[i] - L'0') : width;
    if (i < end && d.text[i] == L'.') {
      precision = 0;
      for (++i; i < end && IsDigit(d.text[i]); ++i)
        precision = precision < kStringChars ? precision * 10 + (d.text[i] - L'0') : precision;
    }
    for (; i < end; ++i)
      if (d.text[i] == L'h' || d.text[i] == L'S' || d.text[i] == L'C') narrow = true;
      else if (d.text[i] == L'l' || d.text[i] == L'w') narrow = false;

    wchar_t buf[kStringChars];
    size_t n = 0;
    if (d.conversion() == L'c') {
      unsigned v = unsigned(va_arg(*args_, int));
      if (narrow) {
        char ch = char(v & 0xFF);
        n = env_.widen ? env_.widen(&ch, 1, buf, kStringChars) : 0;
      } else {
        buf[0] = wchar_t(v & 0xFFFF);
        n = 1;
      }
    } else if (narrow) {
      const char* s = va_arg(*args_, const char*);
      if (!s) s = "(null)";
      size_t len = 0;
      while (s[len] && len < kStringChars && len < precision) ++len;
      n = env_.widen ? env_.widen(s, len, buf, kStringChars) : 0;
    } else {
      const wchar_t* s = va_arg(*args_, const wchar_t*);
      if (!s) s = L"(null)";
      while (s[n] && n < kStringChars && n < precision) {
        buf[n] = s[n];
        ++n;
      }
    }
    if (n > precision) n = precision;
    if (width > kStringChars) width = kStringChars;
    size_t pad = width > n ? width - n : 0;
    if (!left)
      for (size_t k = 0; k < pad; ++k) out_.Put(zero ? L'0' : L' ');
    out_.Append(buf, n);
    if (left)
      for (size_t k = 0; k < pad; ++k) out_.Put(L' ');
  }

  Output& out_;
  const wchar_t* f_;
  va_list* args_;
  const Env& env_;
  Mode mode_;
  bool textTaken_ = false;  // kOneText: the one text argument was taken
};

}  // namespace

void Format(Output& out, const wchar_t* format, va_list* args, const Env& env, Mode mode) {
  if (!format) return;
  Formatter(out, format, args, env, mode).Run();
}

}  // namespace fmt
}  // namespace kx
