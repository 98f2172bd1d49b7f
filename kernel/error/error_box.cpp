// The error box of the error reporting, and the strings it reads.
#include <cwchar>
#include <string>

#include "error_report.h"
#include "kx.h"
#include "lang/lang_record.h"
#include "msgbox/msgbox.h"

namespace kx {

int ModuleString(DWORD id, wchar_t* out, int size) {
  if (!out || size <= 0) return 0;
  int n = KxLoadString(KernelLang(), UINT(id), out, size);
  if (n < 0) n = 0;
  out[n < size ? n : size - 1] = 0;
  return n;
}

void AppCaption(wchar_t* out, int size) {
  if (!out || size <= 0) return;
  const wchar_t* caption = RegisteredCaption();
  int i = 0;
  for (; caption && caption[i] && i < size - 1; ++i) out[i] = caption[i];
  out[i] = 0;
}

int ShowErrorBox(HWND owner, UINT style, const wchar_t* details, const wchar_t* text) {
  // The custom box takes a format; the message goes in as arguments, so that
  // "%" and "$" in file names and texts are shown as they stand. One "%s"
  // writes a bounded number of characters: the text is passed in pieces.
  constexpr size_t kPiece = 1000;
  const std::wstring all = text ? text : L"";
  std::wstring piece[3];
  for (int i = 0; i < 3 && size_t(i) * kPiece < all.size(); ++i) piece[i] = all.substr(size_t(i) * kPiece, kPiece);
  return KxMsgBox_Custom(owner, style, details, L"%s%s%s", piece[0].c_str(), piece[1].c_str(), piece[2].c_str());
}

}  // namespace kx
