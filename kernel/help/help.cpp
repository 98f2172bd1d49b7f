// Help files and context help: the help path of a module (beside it, or in
// the maker's shared help folder, localised when a translated file exists),
// the process's current path per viewer, and the calls into the viewers.
// HtmlHelpW comes from HHCTRL.OCX, loaded on first use; where it cannot be
// had, HTML help answers 0 and nothing is shown.
#include "help.h"

#include <initializer_list>

#include "kx.h"

#include <htmlhelp.h>
#include "lang/lang_record.h"
#include "support/shared_info_key.h"
#include "support/win32_handles.h"

namespace kx {
namespace {

// Derives help file paths from a module's file name, prefers a translated file where one exists,
// and opens the result in WinHelp or HTML Help. Registration builds one path per viewer and stores
// it process-wide. The context and pop-up calls fall back on that stored path when the caller
// passes none, so a path must be set before such calls. Path builders return an empty string for
// "none", and the exported functions turn that into 0 or FALSE.
constexpr int kPathChars = 260;
const wchar_t kPopupTopic[] = L"::/Popup.txt";

// Indexed directly by help type, so both type constants must stay within 0 and 1, and code using
// an index checks the type first. An empty entry means no path is set.
wchar_t g_helpPath[2][kPathChars];

const wchar_t* Extension(int type) { return type == KXHELP_HTMLHELP ? L".chm" : L".hlp"; }

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
  // test a missing path would pass as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

size_t NameStart(const std::wstring& p) {
  const size_t slash = p.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? 0 : slash + 1;
}

// A dot before the name belongs to a folder: in "C:\v1.2\app" the dot is at 5 and the name starts
// at 8, so the result is 11, the end of the string.
size_t ExtensionStart(const std::wstring& p) {
  const size_t dot = p.find_last_of(L'.');
  return dot == std::wstring::npos || dot < NameStart(p) ? p.size() : dot;
}

std::wstring ModuleFile(HINSTANCE module) {
  wchar_t buf[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(module, buf, MAX_PATH);
  // A result of MAX_PATH means the name was cut, so it is dropped rather than used as a wrong
  // path. A null module gives the process's executable.
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

std::wstring KernelAbbrev() {
  wchar_t abbrev[16] = {};
  if (!KxLang_GetLangAbbrev(KernelLang(), abbrev, 16)) return std::wstring();
  return abbrev;
}

// Copies text into the caller's buffer within its size; returns the length
// stored.
int Store(const std::wstring& text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  lstrcpynW(buffer, text.c_str(), size);
  return lstrlenW(buffer);
}

// Puts a built path into the caller's buffer only whole: a cut path names
// another file, so the buffer is emptied instead. True when it fit.
bool StoreWhole(const std::wstring& path, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return false;
  // The terminator needs a place too: 259 characters fit a size of 260, 260 do not.
  if (path.size() >= size_t(size)) {
    buffer[0] = 0;
    return false;
  }
  Store(path, buffer, size);
  return true;
}

// The localised path when one exists, else the plain one; sets *localised.
std::wstring Localise(const std::wstring& path, bool* localised) {
  const std::wstring l = LocalisedHelpPath(path, KernelAbbrev());
  *localised = !l.empty();
  return l.empty() ? path : l;
}

std::wstring SharedHelpFolder() {
  wchar_t key[kSharedInfoKeyChars];
  SharedInfoKeyPath(key);
  wchar_t value[kPathChars];
  if (!ReadRegText(HKEY_LOCAL_MACHINE, key, L"HelpFolder", value, kPathChars)) return std::wstring();
  return value;
}

// The shared path; empty when the folder is not set or does not exist.
std::wstring SharedPath(int type, HINSTANCE module, const wchar_t* fileName, bool* localised) {
  *localised = false;
  std::wstring folder = SharedHelpFolder();
  if (folder.empty() || !FolderExists(folder)) return std::wstring();
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  const std::wstring own = ModuleFile(module);
  // The extension of either name is replaced in HelpPathFor. The plain result is not checked for
  // existence, so a non-empty return proves only that the folder exists.
  const std::wstring name = fileName ? std::wstring(fileName) : own.substr(NameStart(own));
  return Localise(HelpPathFor(folder + name, nullptr, type), localised);
}

std::wstring UnsharedPath(int type, HINSTANCE module) {
  bool localised = false;
  std::wstring path = Localise(HelpPathFor(ModuleFile(module), nullptr, type), &localised);
  if (FileExists(path)) return path;
  const std::wstring main = ModuleFile(nullptr), own = ModuleFile(module);
  return Localise(HelpPathFor(main.substr(0, NameStart(main)) + own.substr(NameStart(own)), nullptr, type),
                  &localised);
}

using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

HtmlHelpFn HtmlHelpFunction() {
  // Only success is remembered; after a failure fn stays null and the next call tries to load
  // again.
  static HtmlHelpFn fn = nullptr;
  if (fn) return fn;
  kx::UniqueModule loaded(LoadLibraryW(L"HHCTRL.OCX"));
  if (!loaded) return nullptr;
  fn = reinterpret_cast<HtmlHelpFn>(GetProcAddress(loaded.get(), "HtmlHelpW"));
  if (fn) loaded.release();  // the control stays loaded for the process once it serves
  return fn;
}

// A caller's path wins even when it is empty; only null selects the stored one.
std::wstring PathOf(int type, LPCWSTR path) {
  if (path) return path;
  return type == KXHELP_WINHELP || type == KXHELP_HTMLHELP ? g_helpPath[type] : L"";
}

// The map holds pairs of control id and topic, ended by a zero id: with {100, 7, 101, 8, 0},
// control 101 gives 8. Zero means not found, so a topic numbered 0 cannot be told from a missing
// one.
DWORD TopicFromMap(const DWORD* map, int controlId) {
  for (; map && map[0] != 0; map += 2)
    if (int(map[0]) == controlId) return map[1];
  return 0;
}

}  // namespace

// Only the folder and stem survive: "C:\app\a.exe" with file name "b.txt" and the HTML type gives
// "C:\app\b.chm".
std::wstring HelpPathFor(const std::wstring& moduleFile, const wchar_t* fileName, int type) {
  std::wstring p = moduleFile;
  if (fileName) p = p.substr(0, NameStart(p)) + fileName;
  return p.substr(0, ExtensionStart(p)) + Extension(type);
}

// For app.chm and "deu" the order is appdeu.chm, app_deu.chm, then appde*.chm. An empty result
// tells the caller to keep the plain path, as it does for "enu".
std::wstring LocalisedHelpPath(const std::wstring& path, const std::wstring& abbrev) {
  if (abbrev.empty() || lstrcmpiW(abbrev.c_str(), L"enu") == 0) return std::wstring();
  // The extra 1 is for the underscore, so both exact candidates stay within 259 characters plus
  // terminator. Wildcard matches can be longer and are measured separately below.
  if (path.size() + abbrev.size() + 1 > kPathChars - 1) return std::wstring();
  const size_t dot = ExtensionStart(path);
  const std::wstring stem = path.substr(0, dot), ext = path.substr(dot);
  const std::wstring direct = stem + abbrev + ext;
  if (FileExists(direct)) return direct;
  const std::wstring underscored = stem + L"_" + abbrev + ext;
  if (FileExists(underscored)) return underscored;
  // The first file the wildcard matches; a folder with a help file's name
  // is passed over.
  const std::wstring pattern = stem + abbrev.substr(0, 2) + L"*" + ext;
  WIN32_FIND_DATAW fd;
  UniqueFind find(FindFirstFileW(pattern.c_str(), &fd));
  if (!find) return std::wstring();
  do {
    // In a do-while loop, continue jumps to the condition, so the search still advances to the
    // next match.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The find data holds a bare name, so the folder has to be put back in front.
    const std::wstring found = path.substr(0, NameStart(path)) + fd.cFileName;
    if (found.size() < kPathChars && FileExists(found)) return found;
  } while (FindNextFileW(find.get(), &fd));
  return std::wstring();
}

void RegisterModuleHelpPaths(HINSTANCE module, bool sharedFirst) {
  for (int type : {KXHELP_WINHELP, KXHELP_HTMLHELP}) {
    wchar_t path[kPathChars] = {};
    if (sharedFirst)
      KxHelp_CreateHelpFilePathEX(type, module, path, kPathChars, nullptr);
    else
      KxHelp_CreateHelpFilePath(type, module, path, kPathChars, nullptr);
    // The builders' results are ignored because 0 can also mean a plain, untranslated path. If
    // nothing could be built, the empty buffer replaces the earlier path.
    KxHelp_SetHelpFilePath(type, path);
  }
}

}  // namespace kx

using namespace kx;

// Returns the length only for a translated path. Zero covers both a plain path, which is in the
// buffer, and one that did not fit, which leaves the buffer empty.
KX_EXTERN_C int KXAPI KxHelp_CreateHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size,
                                              LPCWSTR fileName) {
  bool localised = false;
  const std::wstring path = Localise(HelpPathFor(ModuleFile(module), fileName, type), &localised);
  if (!StoreWhole(path, buffer, size)) return 0;
  return localised ? int(path.size()) : 0;
}

KX_EXTERN_C int KXAPI KxHelp_CreateSharedHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size,
                                                    LPCWSTR fileName) {
  bool localised = false;
  const std::wstring path = SharedPath(type, module, fileName, &localised);
  // The buffer is left untouched here, unlike when a path is too long.
  if (path.empty()) return 0;
  return StoreWhole(path, buffer, size) ? 1 : 0;
}

KX_EXTERN_C int KXAPI KxHelp_CreateHelpFilePathEX(int type, HINSTANCE module, LPWSTR buffer, int size,
                                                LPCWSTR fileName) {
  // An existing shared folder is enough to win, even if the help file is not in it. The fallback's
  // result is a length or 0, so 0 does not mean failure.
  if (KxHelp_CreateSharedHelpFilePath(type, module, buffer, size, fileName)) return 1;
  return KxHelp_CreateHelpFilePath(type, module, buffer, size, fileName);
}

KX_EXTERN_C int KXAPI KxHelp_CreateUnsharedHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size) {
  const std::wstring path = UnsharedPath(type, module);
  // The path is stored before the file is tested, so the buffer can hold a path although the
  // result is 0.
  return StoreWhole(path, buffer, size) && FileExists(path) ? 1 : 0;
}

KX_EXTERN_C int KXAPI KxHelp_CreatePluginHelpFilePath(int type, HINSTANCE module, LPWSTR buffer, int size,
                                                    BOOL preferShared) {
  bool localised = false;
  const std::wstring shared = SharedPath(type, module, nullptr, &localised);
  const std::wstring unshared = UnsharedPath(type, module);
  std::wstring path = preferShared ? shared : unshared;
  if (!FileExists(path)) path = preferShared ? unshared : shared;
  // With neither file present, the cleared path still goes through StoreWhole, which leaves the
  // caller an empty string.
  if (!FileExists(path)) path.clear();
  return StoreWhole(path, buffer, size) && !path.empty() ? 1 : 0;
}

KX_EXTERN_C BOOL KXAPI KxHelp_SetHelpFilePath(int type, LPCWSTR path) {
  if (type != KXHELP_WINHELP && type != KXHELP_HTMLHELP) return FALSE;
  lstrcpynW(g_helpPath[type], path ? path : L"", kPathChars);
  return TRUE;
}

KX_EXTERN_C int KXAPI KxHelp_GetHelpFilePath(int type, LPWSTR buffer, int size) {
  if (type != KXHELP_WINHELP && type != KXHELP_HTMLHELP) return 0;
  return Store(g_helpPath[type], buffer, size);
}

KX_EXTERN_C BOOL KXAPI KxHelp_ContextHelp(int type, HWND window, ULONG_PTR data, UINT command, LPCWSTR path) {
  const std::wstring file = PathOf(type, path);
  if (file.empty()) return FALSE;
  if (type == KXHELP_WINHELP) {
    // For these two commands a missing file ends the call here; other commands reach WinHelp
    // without this check.
    if ((command == 0 || command == HELP_QUIT) && !FileExists(file)) return FALSE;
    return WinHelpW(window, file.c_str(), command, data);
  }
  if (type != KXHELP_HTMLHELP) return FALSE;
  HtmlHelpFn html = HtmlHelpFunction();
  if (!html || !FileExists(file)) return FALSE;
  HWND help = html(GetDesktopWindow(), file.c_str(), command, data);
  if (!help) return FALSE;
  BringWindowToTop(help);
  return TRUE;
}

KX_EXTERN_C BOOL KXAPI KxHelp_ContextPopupHelp(int type, HWND window, DWORD topic, int controlId, const DWORD* map,
                                             LPCWSTR path) {
  const std::wstring file = PathOf(type, path);
  if (map || type == KXHELP_HTMLHELP) {
    if (controlId == 0 || controlId == -1) return FALSE;
    // A map overrides the topic passed in. WinHelp without a map skips this whole block, so
    // neither control id nor topic is checked there.
    if (map) topic = TopicFromMap(map, controlId);
    if (topic == 0) return FALSE;
  }
  // A missing file opens no viewer: there is nothing it could show.
  if (file.empty() || !FileExists(file)) return FALSE;
  if (type == KXHELP_WINHELP)
    return map ? WinHelpW(window, file.c_str(), HELP_CONTEXTPOPUP, topic) : WinHelpW(window, file.c_str(), HELP_QUIT, 0);
  if (type != KXHELP_HTMLHELP) return FALSE;
  HtmlHelpFn html = HtmlHelpFunction();
  if (!html) return FALSE;
  const std::wstring popup = file + kPopupTopic;
  HH_POPUP p = {};
  // This size holds with 4-byte pointers; a 64-bit build stops here at compile time.
  static_assert(sizeof(HH_POPUP) == 52, "pop-up description");
  p.cbStruct = sizeof(p);
  // Topic cannot be zero here, since the HTML type always passes through the check above.
  p.idString = topic;
  GetCursorPos(&p.pt);
  // For HTML Help, -1 selects the default colours, and likewise the default margins below.
  p.clrForeground = COLORREF(-1);
  p.clrBackground = COLORREF(-1);
  SetRect(&p.rcMargins, -1, -1, -1, -1);
  p.pszFont = L"MS Shell Dlg, 8";
  HWND shown = html(window, popup.c_str(), HH_DISPLAY_TEXT_POPUP, reinterpret_cast<DWORD_PTR>(&p));
  if (window) SetFocus(window);
  return shown != nullptr;
}

KX_EXTERN_C BOOL KXAPI KxHelp_HitTestToolbar(HWND toolbar, HELPINFO* info) {
  if (!toolbar || !info) return FALSE;
  POINT pt = info->MousePos;
  // HELPINFO gives screen coordinates, while TB_HITTEST expects them relative to the toolbar.
  ScreenToClient(toolbar, &pt);
  const int index = int(SendMessageW(toolbar, TB_HITTEST, 0, LPARAM(&pt)));
  // A negative result means a separator or no button under the point. The caller's iCtrlId is
  // changed only once a button has been read.
  if (index < 0) return FALSE;
  TBBUTTON button = {};
  if (!SendMessageW(toolbar, TB_GETBUTTON, WPARAM(index), LPARAM(&button))) return FALSE;
  info->iCtrlId = button.idCommand;
  return TRUE;
}
