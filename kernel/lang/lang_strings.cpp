// String resources through a language record: loading, the string cache, the
// ring of temporary strings and the ANSI conversions that use it.
#include <cstring>
#include <cwchar>

#include "lang_record.h"
#include "string_block.h"
#include "support/win32_handles.h"

namespace {

constexpr int kCacheLoadChars = 1024;  // cached strings hold at most 1023 characters
const WCHAR kEmpty[1] = {0};
const char kEmptyNarrow[1] = {0};

// A cached string: its id, then its characters and a terminating zero.
struct CacheEntry {
  DWORD id;
  WCHAR text[1];
};
constexpr size_t kCacheEntryHeader = offsetof(CacheEntry, text);
static_assert(kCacheEntryHeader == 4, "");

const CacheEntry* EntryAt(const tKXLIST* cache, int i) {
  return *reinterpret_cast<CacheEntry* const*>(cache->slots + size_t(i) * cache->slotSize);
}

int CALLBACK CompareIds(DWORD, const void* a, const void* b) {
  DWORD x = *static_cast<const DWORD*>(a), y = *static_cast<const DWORD*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The language module's entry for id in the record's language. Returns the
// count as the loader of the language path defines it (min(length, size),
// with at most size - 1 characters and the terminator in the buffer), 0 for
// an empty entry, or -1 when the language module has no block for it.
int LoadFromLanguageModule(const tKXLANG* lang, UINT id, LPWSTR buffer, int size) {
  HMODULE module = lang->languageModule;
  HRSRC res = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1),
                              kx::LookupLanguage(lang));
  if (!res) return -1;
  HGLOBAL loaded = LoadResource(module, res);
  const uint16_t* block = loaded ? static_cast<const uint16_t*>(LockResource(loaded)) : nullptr;
  if (!block) return -1;
  kx::StringEntry e = kx::FindStringEntry(block, SizeofResource(module, res) / 2, id % 16);
  if (!e.present) return -1;
  if (e.length == 0) return 0;
  uint32_t copy = e.available < uint32_t(size - 1) ? e.available : uint32_t(size - 1);
  std::memcpy(buffer, e.text, copy * sizeof(WCHAR));
  buffer[copy] = 0;
  // The count keeps the documented form: min(length, size), even where the
  // buffer holds one character less; a block cut short counts what it holds.
  return int(e.available < uint32_t(size) ? e.available : uint32_t(size));
}

}  // namespace

KX_EXTERN_C int KXAPI KxLoadString(tKXLANG* lang, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!lang) return 0;
  int count = -1;
  if (kx::LanguageFirst(lang)) count = LoadFromLanguageModule(lang, id, buffer, size);
  if (count <= 0) {
    buffer[0] = 0;
    count = LoadStringW(lang->baseModule, id, buffer, size);
    if (count < 0) count = 0;
  }
  // A leading "^*" marker is not part of the text.
  if (count >= 2 && buffer[0] == L'^' && buffer[1] == L'*') {
    std::memmove(buffer, buffer + 2, (wcslen(buffer + 2) + 1) * sizeof(WCHAR));
    count -= 2;
  }
  return count;
}

KX_EXTERN_C LPCWSTR KXAPI KxGetString(tKXLANG* lang, UINT id) {
  if (!lang || !lang->stringCache) return kEmpty;
  kx::CriticalSectionLock hold(&lang->lock);
  tKXLIST* cache = lang->stringCache;
  DWORD key = id;
  int at = KxList_FindSortedItemRange(cache, &key, 0, -1, CompareIds);
  if (at >= 0) return EntryAt(cache, at)->text;

  union {
    CacheEntry entry;
    BYTE bytes[kCacheEntryHeader + (kCacheLoadChars + 1) * sizeof(WCHAR)];
  } build;
  if (KxLoadString(lang, id, build.entry.text, kCacheLoadChars) == 0) return kEmpty;
  size_t length = wcslen(build.entry.text);
  if (length == 0) return kEmpty;
  build.entry.id = id;
  const int entryBytes = int(2 * length + 8);  // id, characters, terminator, padding
  int insertAt = KxList_FindSortedInsertIndexRange(cache, &key, 0, -1, CompareIds);
  int placed = -1;
  if (FAILED(KxList_AllocAndInsertItem(cache, &build, entryBytes, insertAt, &placed)) || placed < 0) return kEmpty;
  return EntryAt(cache, placed)->text;
}

KX_EXTERN_C LPCWSTR KXAPI KxGetMenuString(tKXLANG* lang, UINT id) {
  LPCWSTR text = KxGetString(lang, id);
  if (text == kEmpty) return text;
  kx::CriticalSectionLock hold(&lang->lock);
  for (WCHAR* c = const_cast<WCHAR*>(text); *c; ++c)
    if (*c == L'\t') *c = L'\b';
  return text;
}

KX_EXTERN_C LPWSTR KXAPI KxGetTempStringBuffer(tKXLANG* lang, int length) {
  if (!lang || !lang->ring || length < 0) return nullptr;
  const DWORD capacity = lang->ringCapacity;
  // A slice holds length + 1 characters; one that cannot fit in the ring at
  // all is refused.
  if (DWORD(length) + 1 > capacity) return nullptr;
  kx::CriticalSectionLock hold(&lang->lock);
  DWORD pos = lang->ringPosition;
  if (pos > capacity - lang->ringReserve || pos + DWORD(length) + 1 > capacity) pos = 0;
  WCHAR* slice = lang->ring + pos;
  if (length == 0) slice[0] = 0;
  lang->ringPosition = pos + ((DWORD(length) + 2) & ~1u);  // slices start on 4-byte boundaries
  return slice;
}

KX_EXTERN_C LPCWSTR KXAPI KxGetWideFromPrintString(tKXLANG* lang, LPCWSTR text) {
  if (!lang || !lang->ring || !text) return kEmpty;
  return text;
}

KX_EXTERN_C LPCWSTR KXAPI KxGetPrintFromWideString(tKXLANG* lang, LPCWSTR text) {
  return KxGetWideFromPrintString(lang, text);
}

// The conversions stay within the ring's reserve: texts longer than the
// reserve less one character are converted up to that length.
KX_EXTERN_C LPSTR KXAPI KxGetMultiByteFromPrintString(tKXLANG* lang, LPCWSTR text) {
  if (!lang || !lang->ring) return const_cast<LPSTR>(kEmptyNarrow);
  size_t n = text ? wcslen(text) : 0;
  if (n > lang->ringReserve - 1) n = lang->ringReserve - 1;
  // n characters take at most 2n bytes in a double-byte code page, plus the
  // terminator: n + 1 wide characters of the ring.
  WCHAR* slice = KxGetTempStringBuffer(lang, int(n));
  if (!slice) return const_cast<LPSTR>(kEmptyNarrow);
  char* out = reinterpret_cast<char*>(slice);
  const int bytes = int(2 * n + 2);
  int written = n ? WideCharToMultiByte(CP_ACP, 0, text, int(n), out, bytes - 1, nullptr, nullptr) : 0;
  out[written > 0 ? written : 0] = 0;
  out[bytes - 1] = 0;
  return out;
}

KX_EXTERN_C LPWSTR KXAPI KxGetPrintFromMultiByteString(tKXLANG* lang, LPCSTR text) {
  if (!lang || !lang->ring) return const_cast<LPWSTR>(kEmpty);
  size_t n = text ? strlen(text) : 0;
  if (n > lang->ringReserve - 1) n = lang->ringReserve - 1;
  WCHAR* slice = KxGetTempStringBuffer(lang, int(n));
  if (!slice) return const_cast<LPWSTR>(kEmpty);
  int written = n ? MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, int(n), slice, int(n)) : 0;
  slice[written > 0 ? written : 0] = 0;
  slice[n] = 0;
  return slice;
}
