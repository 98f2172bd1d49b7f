// Locale questions about a language record: abbreviations, writing
// direction, name order, the languages of a language module, and the user
// language kept in the registry.
#include <cwchar>
#include <string>

#include "lang_record.h"
#include "support/text_copy.h"
#include "support/win32_handles.h"

namespace {

constexpr LCID kJapanese = 1041;
constexpr int kAbbrevChars = 10;
const WCHAR kLangKeyFormat[] = L"Software\\Halvard Media Software\\%ls\\%d.%d\\Lang";
const WCHAR kUserLangValue[] = L"ULangID";

// Copies text into buffer cut to its size; always terminates a usable buffer.
void CopyCut(LPWSTR buffer, int size, const std::wstring& text) {
  if (buffer && size > 0) kx::CopyBounded(buffer, size_t(size), text.data(), text.size());
}

// The key path of the user language for an application and version (major
// number in bits 24-31, minor number in bits 16-23).
std::wstring LangKeyPath(LPCWSTR appName, DWORD version) {
  // The 16 spare characters cover the two numbers, each 0 to 255, and the terminator. For example,
  // version 0x05020000 gives "5.2" in the path; the low 16 bits play no part.
  std::wstring path(wcslen(kLangKeyFormat) + wcslen(appName) + 16, L'\0');
  int n = _snwprintf(&path[0], path.size(), kLangKeyFormat, appName, int(version >> 24), int((version >> 16) & 0xFF));
  // Drops the unused tail so that the string's length matches the text; a negative result from the
  // formatter gives an empty path.
  path.resize(n > 0 ? size_t(n) : 0);
  return path;
}

// Called once per language of the version resource; param carries the list being built. A language
// the system can't abbreviate is skipped, and TRUE is still returned because FALSE would end the
// enumeration. English (US) and then German give "ENU,DEU".
BOOL CALLBACK AppendLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  auto* list = reinterpret_cast<std::wstring*>(param);
  WCHAR abbrev[kAbbrevChars + 1] = {};
  if (GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SABBREVLANGNAME, abbrev, kAbbrevChars) <= 0) return TRUE;
  if (!list->empty()) *list += L',';
  *list += abbrev;
  return TRUE;
}

}  // namespace

KX_EXTERN_C BOOL KXAPI KxLang_GetLangAbbrev(tKXLANG* lang, LPWSTR buffer, int size) {
  if (!lang || !buffer || size <= 0) return FALSE;
  // The system call fails rather than cuts when the buffer is too small: "ENU" needs a size of 4.
  // The buffer then ends up as an empty string.
  if (GetLocaleInfoW(lang->lcid, LOCALE_SABBREVLANGNAME, buffer, size) > 0) return TRUE;
  buffer[0] = 0;
  return FALSE;
}

KX_EXTERN_C BOOL KXAPI KxLang_UseRTL(tKXLANG* lang) { return lang && kx::WritesRightToLeft(lang->lcid); }

KX_EXTERN_C BOOL KXAPI KxLang_EnableProcessMirroring(void) { return SetProcessDefaultLayout(LAYOUT_RTL); }

KX_EXTERN_C BOOL KXAPI KxLang_DisableProcessMirroring(void) { return SetProcessDefaultLayout(0); }

KX_EXTERN_C BOOL KXAPI KxLang_IsNameOrderReversed(tKXLANG* lang) { return lang && lang->lcid == kJapanese; }

// A null name counts as empty but the space stays: "Ann" with no last name gives "Ann ". For "Ann"
// and "Lee", Japanese gives "Lee Ann". The result is the length after any cut.
KX_EXTERN_C int KXAPI KxLang_LocalizeUserName(tKXLANG* lang, LPCWSTR firstName, LPCWSTR lastName, LPWSTR buffer,
                                             int size) {
  if (!buffer || size <= 0) return 0;
  const bool reversed = KxLang_IsNameOrderReversed(lang) != FALSE;
  std::wstring name = reversed ? (lastName ? lastName : L"") : (firstName ? firstName : L"");
  name += L' ';
  name += reversed ? (firstName ? firstName : L"") : (lastName ? lastName : L"");
  CopyCut(buffer, size, name);
  return int(wcslen(buffer));
}

KX_EXTERN_C BOOL KXAPI KxLang_LoadUserLCIDMetric(LPCWSTR appName, DWORD version, WORD* languageId) {
  if (!appName || !languageId) return FALSE;
  kx::UniqueRegKey key;
  // Creates the key when it is absent, so even a first load can write to the registry; the value
  // query below then fails.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, LangKeyPath(appName, version).c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                      key.put(), nullptr) != ERROR_SUCCESS)
    return FALSE;
  DWORD value = 0, type = 0, bytes = sizeof value;
  // Anything but a four-byte REG_DWORD is refused, and languageId is left untouched on every
  // failure.
  if (RegQueryValueExW(key.get(), kUserLangValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof value)
    return FALSE;
  *languageId = WORD(value & 0xFFFF);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxLang_SaveUserLCIDMetric(LPCWSTR appName, DWORD version, WORD languageId) {
  if (!appName) return FALSE;
  kx::UniqueRegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, LangKeyPath(appName, version).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      key.put(), nullptr) != ERROR_SUCCESS)
    return FALSE;
  // Widened to a DWORD because the load accepts no other type or size.
  DWORD value = languageId;
  return RegSetValueExW(key.get(), kUserLangValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS;
}

KX_EXTERN_C int KXAPI KxEnumResourceLanguages(tKXLANG* lang, UINT versionId, LPWSTR buffer, int size) {
  std::wstring list;
  if (kx::LanguageFirst(lang))
    EnumResourceLanguagesW(lang->languageModule, RT_VERSION, MAKEINTRESOURCEW(versionId),
                           AppendLanguage, reinterpret_cast<LONG_PTR>(&list));
  CopyCut(buffer, size, list);
  // The full length, not the cut one: "ENU,DEU" returns 7 even with a null buffer, so a result of
  // size or more means the text was cut.
  return int(list.size());
}
