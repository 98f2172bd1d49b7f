// The language record behind tKXLANG, and the kernel's own record. Internal:
// callers outside the kernel hold a tKXLANG pointer and never see the fields.
#pragma once
#include <cstddef>

#include "kx.h"

struct tKXLANG {
  HINSTANCE baseModule;    // the module whose own resources are the fallback
  DWORD lockReady;         // 1 once `lock` is initialised
  CRITICAL_SECTION lock;   // guards the ring position and the string cache
  DWORD ringCapacity;      // characters
  DWORD ringReserve;       // characters guaranteed to each request (1024)
  DWORD ringPosition;      // next free character
  WCHAR* ring;             // global heap, zero-filled
  DWORD languageActive;    // 1 while the language module is asked first
  HINSTANCE languageModule;  // the language library, or the base module
  LCID lcid;               // low 16 bits: the language of resource lookups
  DWORD reserved;          // 0
  tKXLIST* stringCache;    // cached strings, sorted by id
  // Module references this record holds itself; only these are ever freed by
  // the record. `loadedModule` is the language library found beside the base
  // module when the record was opened; `sharedModule` is a reference taken on
  // a language module handed in by KxLang_ChangeLangInst.
  HINSTANCE loadedModule;
  HINSTANCE sharedModule;
};

static_assert(offsetof(tKXLANG, baseModule) == 0, "");
static_assert(offsetof(tKXLANG, lockReady) == 4, "");
static_assert(offsetof(tKXLANG, lock) == 8, "");
static_assert(offsetof(tKXLANG, ringCapacity) == 32, "");
static_assert(offsetof(tKXLANG, ringReserve) == 36, "");
static_assert(offsetof(tKXLANG, ringPosition) == 40, "");
static_assert(offsetof(tKXLANG, ring) == 44, "");
static_assert(offsetof(tKXLANG, languageActive) == 48, "");
static_assert(offsetof(tKXLANG, languageModule) == 52, "");
static_assert(offsetof(tKXLANG, lcid) == 56, "");
static_assert(offsetof(tKXLANG, reserved) == 60, "");
static_assert(offsetof(tKXLANG, stringCache) == 64, "");
static_assert(sizeof(tKXLANG) == 76, "");

namespace kx {

// True while lookups ask the record's language module first.
inline bool LanguageFirst(const tKXLANG* lang) {
  return lang && lang->languageActive && lang->languageModule;
}

// The language id given to resource lookups in the language module.
inline LANGID LookupLanguage(const tKXLANG* lang) { return LANGIDFROMLCID(lang->lcid); }

// True for a language written from right to left (Arabic, Hebrew, Urdu,
// Farsi): its windows are mirrored.
inline bool WritesRightToLeft(LCID lcid) {
  switch (PRIMARYLANGID(LANGIDFROMLCID(lcid))) {
    case LANG_ARABIC:
    case LANG_HEBREW:
    case LANG_URDU:
    case LANG_FARSI:
      return true;
    default:
      return false;
  }
}

// The kernel language record: opened on the module instance at kernel start,
// closed at kernel stop; null outside that time.
tKXLANG* KernelLang();
bool OpenKernelLang(HINSTANCE module);
void CloseKernelLang();

// A string of the module's table through the kernel language record (the
// static empty string when it is missing or the kernel is not started).
LPCWSTR KernelString(UINT id);

}  // namespace kx
