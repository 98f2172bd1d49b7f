// The token table (see printf_tokens.h): a locked heap list of the kernel's
// list container, sorted by name without case (lstrcmpiW order). Lookups
// hold the list's lock while they read a token.
#include "printf_tokens.h"

#include <cstdint>
#include <cwchar>

#include "kx.h"
#include "support/win32_handles.h"

namespace kx {
namespace tokens {
namespace {

// One list item: this header, the name text, then the value text from the
// next 4-byte boundary.
struct Token {
  uint32_t reserved;
  wchar_t* name;
  uint32_t value_length;
  wchar_t* value;
};
static_assert(sizeof(Token) == 16, "token header");

tKXLIST* g_list = nullptr;

int CALLBACK CompareNames(DWORD, const void* first, const void* second) {
  return lstrcmpiW(static_cast<const Token*>(first)->name, static_cast<const Token*>(second)->name);
}

// A key for the sorted searches: a header whose name is the wanted one.
Token Key(const wchar_t* name) { return Token{0, const_cast<wchar_t*>(name), 0, nullptr}; }

Token* At(int index) { return reinterpret_cast<Token**>(g_list->slots)[index]; }

}  // namespace

bool Create() {
  if (g_list) return true;
  return SUCCEEDED(KxList_CreateExZ(&g_list, 4, 16, 16, KXLIST_HEAP | KXLIST_LOCKED, 0, 0, 0));
}

void Destroy() {
  KxList_Destroy(g_list);
  g_list = nullptr;
}

bool Add(const wchar_t* name, const wchar_t* value) {
  if (!g_list) return false;
  size_t name_len = wcslen(name), value_len = wcslen(value);
  size_t value_at = (sizeof(Token) + (name_len + 1) * sizeof(wchar_t) + 3) & ~size_t(3);
  size_t size = value_at + (value_len + 1) * sizeof(wchar_t);
  if (size > 0x7FFFFFFF) return false;
  Token key = Key(name);
  CriticalSectionLock hold(&g_list->lock);
  // The new token is allocated before the old one goes, so a failed
  // allocation leaves the table as it was.
  void* item = nullptr;
  if (FAILED(KxList_AllocItem(g_list, int(size), &item))) return false;
  auto* t = static_cast<Token*>(item);
  t->name = reinterpret_cast<wchar_t*>(t + 1);
  t->value = reinterpret_cast<wchar_t*>(static_cast<char*>(item) + value_at);
  t->value_length = uint32_t(value_len);
  wmemcpy(t->name, name, name_len + 1);
  wmemcpy(t->value, value, value_len + 1);
  int old = KxList_FindSortedItemRange(g_list, &key, 0, -1, CompareNames);
  if (old >= 0) KxList_DeleteList(g_list, old, 1, FALSE);
  int at = KxList_FindSortedInsertIndexRange(g_list, t, 0, -1, CompareNames);
  if (FAILED(KxList_InsertList(g_list, at, nullptr, -1))) {
    KxList_DeleteList(g_list, -1, -1, FALSE);  // releases the pending item
    return false;
  }
  return true;
}

bool Delete(const wchar_t* name) {
  if (!g_list) return false;
  Token key = Key(name);
  CriticalSectionLock hold(&g_list->lock);
  int at = KxList_FindSortedItemRange(g_list, &key, 0, -1, CompareNames);
  if (at < 0) return false;
  KxList_DeleteList(g_list, at, 1, TRUE);  // and the unused capacity
  return true;
}

bool Append(const wchar_t* name, size_t length, fmt::Output& out) {
  if (!g_list || length > fmt::kScratchChars) return false;
  wchar_t text[fmt::kScratchChars + 1];
  wmemcpy(text, name, length);
  text[length] = 0;
  Token key = Key(text);
  CriticalSectionLock hold(&g_list->lock);
  int at = KxList_FindSortedItemRange(g_list, &key, 0, -1, CompareNames);
  if (at < 0) return false;
  out.Append(At(at)->value, At(at)->value_length);
  return true;
}

}  // namespace tokens
}  // namespace kx
