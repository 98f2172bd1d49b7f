// Resources through a language record: the language module first (in the
// record's language) while the record is active, then the base module.
// Dialogs, menus and accelerators follow the same rule; bitmaps, icons,
// images and cursors always come from the base module.
#include <cwchar>

#include "lang_record.h"
#include "support/module_instance.h"

namespace {

constexpr int kMenuTextChars = 260;
constexpr UINT_PTR kFirstSystemCursor = 0x7F00;

// The resource in the language module, in the record's language, when the
// record asks the language module first; null otherwise.
HRSRC FindInLanguageModule(const tKXLANG* lang, LPCWSTR name, LPCWSTR type) {
  if (!kx::LanguageFirst(lang)) return nullptr;
  return FindResourceExW(lang->languageModule, type, name, kx::LookupLanguage(lang));
}

// The module whose image holds a resource handle. A handle is always read
// through the module it came from: one that the base module answered must not
// be resolved against the language module's image, or the reverse.
HMODULE OwnerOf(const tKXLANG* lang, HRSRC resource) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(resource, &mbi, sizeof mbi) && mbi.Type == MEM_IMAGE && mbi.AllocationBase)
    return static_cast<HMODULE>(mbi.AllocationBase);
  return lang ? lang->baseModule : nullptr;
}

const void* LockedResource(HMODULE module, HRSRC resource) {
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  return loaded ? LockResource(loaded) : nullptr;
}

// Removes the "^*" marker from the items of one pop-up and of its pop-ups.
// Items that open a pop-up keep their text.
void StripMarkers(HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    WCHAR text[kMenuTextChars + 1] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = kMenuTextChars;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
    if (info.hSubMenu) {
      StripMarkers(info.hSubMenu);
    } else if (!(info.fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)) && text[0] == L'^' && text[1] == L'*') {
      MENUITEMINFOW set = {};
      set.cbSize = sizeof set;
      set.fMask = MIIM_STRING;
      set.dwTypeData = text + 2;
      SetMenuItemInfoW(menu, UINT(i), TRUE, &set);
    }
  }
}

}  // namespace

KX_EXTERN_C HRSRC KXAPI KxFindResource(tKXLANG* lang, LPCWSTR name, LPCWSTR type) {
  if (!lang) return nullptr;
  HRSRC res = FindInLanguageModule(lang, name, type);
  return res ? res : FindResourceW(lang->baseModule, name, type);
}

KX_EXTERN_C HRSRC KXAPI KxFindResourceMulti(tKXLANG* lang, LPCWSTR name, const LPCWSTR* types, int count,
                                           int* foundIndex) {
  if (foundIndex) *foundIndex = -1;
  if (!lang || !types) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (HRSRC res = FindInLanguageModule(lang, name, types[i])) {
      if (foundIndex) *foundIndex = i;
      return res;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (HRSRC res = FindResourceW(lang->baseModule, name, types[i])) {
      if (foundIndex) *foundIndex = i;
      return res;
    }
  }
  return nullptr;
}

KX_EXTERN_C HGLOBAL KXAPI KxLoadResource(tKXLANG* lang, HRSRC resource) {
  if (!resource) return nullptr;
  return LoadResource(OwnerOf(lang, resource), resource);
}

KX_EXTERN_C DWORD KXAPI KxSizeofResource(tKXLANG* lang, HRSRC resource) {
  if (!resource) return 0;
  return SizeofResource(OwnerOf(lang, resource), resource);
}

KX_EXTERN_C void* KXAPI KxLoadResourceCustom(tKXLANG* lang, LPCWSTR name, LPCWSTR type, DWORD* size) {
  HRSRC res = KxFindResource(lang, name, type);
  if (!res) return nullptr;
  HGLOBAL loaded = KxLoadResource(lang, res);
  void* data = loaded ? LockResource(loaded) : nullptr;
  if (data && size) *size = KxSizeofResource(lang, res);
  return data;
}

KX_EXTERN_C HINSTANCE KXAPI KxFindResInstance(tKXLANG* lang, LPCWSTR name, LPCWSTR type) {
  if (!lang) return nullptr;
  return FindInLanguageModule(lang, name, type) ? lang->languageModule : lang->baseModule;
}

KX_EXTERN_C HWND KXAPI KxCreateDialogParam(tKXLANG* lang, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initValue) {
  if (!lang) return nullptr;
  HRSRC res = FindInLanguageModule(lang, templateName, RT_DIALOG);
  if (auto tmpl = static_cast<LPCDLGTEMPLATEW>(LockedResource(lang->languageModule, res))) {
    if (HWND dialog = CreateDialogIndirectParamW(lang->languageModule, tmpl, parent, proc, initValue)) return dialog;
  }
  return CreateDialogParamW(lang->baseModule, templateName, parent, proc, initValue);
}

KX_EXTERN_C INT_PTR KXAPI KxDialogBoxParam(tKXLANG* lang, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                          LPARAM initValue) {
  if (!lang) return -1;
  HRSRC res = FindInLanguageModule(lang, templateName, RT_DIALOG);
  if (auto tmpl = static_cast<LPCDLGTEMPLATEW>(LockedResource(lang->languageModule, res))) {
    // Only the system's failure result (-1) falls back: any other result is
    // the dialog's own answer, and the user must not see it a second time.
    INT_PTR result = DialogBoxIndirectParamW(lang->languageModule, tmpl, parent, proc, initValue);
    if (result != -1) return result;
  }
  return DialogBoxParamW(lang->baseModule, templateName, parent, proc, initValue);
}

KX_EXTERN_C HWND KXAPI KxCreateDialogIndirectParam(tKXLANG* lang, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                                  DLGPROC proc, LPARAM initValue) {
  if (!lang || !dialogTemplate) return nullptr;
  if (kx::LanguageFirst(lang)) {
    if (HWND dialog = CreateDialogIndirectParamW(lang->languageModule, dialogTemplate, parent, proc, initValue))
      return dialog;
  }
  return CreateDialogIndirectParamW(lang->baseModule, dialogTemplate, parent, proc, initValue);
}

KX_EXTERN_C INT_PTR KXAPI KxDialogBoxIndirectParam(tKXLANG* lang, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                                  DLGPROC proc, LPARAM initValue) {
  if (!lang || !dialogTemplate) return -1;
  return DialogBoxIndirectParamW(lang->baseModule, dialogTemplate, parent, proc, initValue);
}

KX_EXTERN_C HACCEL KXAPI KxLoadAccelerators(tKXLANG* lang, LPCWSTR name) {
  if (!lang) return nullptr;
  if (FindInLanguageModule(lang, name, RT_ACCELERATOR)) {
    if (HACCEL table = LoadAcceleratorsW(lang->languageModule, name)) return table;
  }
  return LoadAcceleratorsW(lang->baseModule, name);
}

KX_EXTERN_C HMENU KXAPI KxLoadMenu(tKXLANG* lang, LPCWSTR name) {
  if (!lang) return nullptr;
  HMENU menu = nullptr;
  HRSRC res = FindInLanguageModule(lang, name, RT_MENU);
  if (const void* tmpl = LockedResource(lang->languageModule, res)) menu = LoadMenuIndirectW(tmpl);
  if (!menu) menu = LoadMenuW(lang->baseModule, name);
  if (!menu) return nullptr;
  // Only the pop-ups of the menu bar are visited: the bar's own texts stay.
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (HMENU popup = GetSubMenu(menu, i)) StripMarkers(popup);
  return menu;
}

KX_EXTERN_C BOOL KXAPI KxGetDialogSize(tKXLANG* lang, UINT dialogId, DLGPROC proc, LPARAM initValue, int* width,
                                      int* height) {
  HWND dialog = KxCreateDialogParam(lang, MAKEINTRESOURCEW(dialogId), GetDesktopWindow(), proc, initValue);
  if (!dialog) return FALSE;
  RECT r = {};
  GetWindowRect(dialog, &r);
  if (width) *width = r.right - r.left;
  if (height) *height = r.bottom - r.top;
  DestroyWindow(dialog);
  return TRUE;
}

KX_EXTERN_C HBITMAP KXAPI KxLoadBitmap(tKXLANG* lang, LPCWSTR name) {
  return LoadBitmapW(lang ? lang->baseModule : nullptr, name);
}

KX_EXTERN_C HICON KXAPI KxLoadIcon(tKXLANG* lang, LPCWSTR name) {
  return LoadIconW(lang ? lang->baseModule : nullptr, name);
}

KX_EXTERN_C HANDLE KXAPI KxLoadImage(tKXLANG* lang, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  return LoadImageW(lang ? lang->baseModule : nullptr, name, type, cx, cy, flags);
}

KX_EXTERN_C HIMAGELIST KXAPI KxImageList_LoadImage(tKXLANG* lang, LPCWSTR name, int cx, int grow, COLORREF mask,
                                                  UINT type, UINT flags) {
  return ImageList_LoadImageW(lang ? lang->baseModule : nullptr, name, cx, grow, mask, type, flags);
}

KX_EXTERN_C HCURSOR KXAPI KxLoadCursor(tKXLANG* lang, LPCWSTR name) {
  if (lang) return LoadCursorW(lang->baseModule, name);
  if (IS_INTRESOURCE(name) && reinterpret_cast<UINT_PTR>(name) >= kFirstSystemCursor) return LoadCursorW(nullptr, name);
  return LoadCursorW(kx::ModuleInstance(), name);
}
