// Wide text in the system ANSI code page, cut to a caller's bounds.
#include "support/ansi_text.h"

#include <windows.h>
#include <string.h>

namespace kx {

void ToAnsi(const wchar_t* text, char* out, int outBytes, int maxChars) {
  if (outBytes <= 0) return;
  out[0] = 0;
  if (!text) return;
  int chars = 0;
  while (text[chars] && chars < maxChars) ++chars;
  // Converted character by character so a cut never splits a DBCS pair.
  int used = 0;
  for (int i = 0; i < chars; ++i) {
    char bytes[8];
    int n = WideCharToMultiByte(CP_ACP, 0, text + i, 1, bytes, sizeof(bytes), nullptr, nullptr);
    if (n <= 0 || used + n > outBytes - 1) break;
    memcpy(out + used, bytes, n);
    used += n;
  }
  out[used] = 0;
}

}  // namespace kx
