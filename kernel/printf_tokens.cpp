// The token table (see printf_tokens.h).
#include "printf_tokens.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <new>

namespace kx {
namespace tokens {
namespace {

// One allocation: this header, the name text, then the value text from the
// next 4-byte boundary.
struct Token {
  uint32_t reserved;
  // name and value point into the token's own block, so a single free releases everything.
  wchar_t* name;
  uint32_t value_length;
  wchar_t* value;
};
// Holds only with 4-byte pointers, that is, in a 32-bit build.
static_assert(sizeof(Token) == 16, "token header");

Token* NewToken(const wchar_t* name, const wchar_t* value) {
  size_t name_len = wcslen(name), value_len = wcslen(value);
  // Rounds the end of the name up to a multiple of 4. For name "ab" and value "xyz": 16 + 6 = 22
  // becomes 24, and the size is 24 + 8 = 32.
  size_t value_at = (sizeof(Token) + (name_len + 1) * sizeof(wchar_t) + 3) & ~size_t(3);
  size_t size = value_at + (value_len + 1) * sizeof(wchar_t);
  auto* t = static_cast<Token*>(std::calloc(1, size));
  if (!t) return nullptr;
  t->name = reinterpret_cast<wchar_t*>(t + 1);
  t->value = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(t) + value_at);
  t->value_length = uint32_t(value_len);
  wmemcpy(t->name, name, name_len + 1);
  wmemcpy(t->value, value, value_len + 1);
  return t;
}

// The table's order and its search both rest on this comparison, so names differing only in case
// are one token.
int CompareNames(const wchar_t* a, const wchar_t* b) { return lstrcmpiW(a, b); }

// The table: token pointers sorted by name, and its lock.
struct Table {
  // Guards the fields below, not g_table itself, which is tested before locking; Create and
  // Destroy must not overlap other calls.
  CRITICAL_SECTION lock;
  Token** items = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};
Table* g_table = nullptr;

class Locked {
 public:
  Locked() { EnterCriticalSection(&g_table->lock); }
  ~Locked() { LeaveCriticalSection(&g_table->lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Binary search; *found tells whether items[result] has the name.
size_t Find(const wchar_t* name, bool* found) {
  // The caller holds the lock. On a miss lo is the insertion point: "d" among "a", "c", "e" gives
  // 2.
  size_t lo = 0, hi = g_table->count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = CompareNames(name, g_table->items[mid]->name);
    if (c == 0) {
      *found = true;
      return mid;
    }
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  *found = false;
  return lo;
}

void RemoveAt(size_t i) {
  std::free(g_table->items[i]);
  for (size_t k = i + 1; k < g_table->count; ++k) g_table->items[k - 1] = g_table->items[k];
  --g_table->count;
}

}  // namespace

bool Create() {
  if (g_table) return true;
  g_table = new (std::nothrow) Table;
  if (!g_table) return false;
  InitializeCriticalSection(&g_table->lock);
  return true;
}

void Destroy() {
  if (!g_table) return;
  for (size_t i = 0; i < g_table->count; ++i) std::free(g_table->items[i]);
  std::free(g_table->items);
  DeleteCriticalSection(&g_table->lock);
  delete g_table;
  g_table = nullptr;
}

bool Add(const wchar_t* name, const wchar_t* value) {
  if (!g_table) return false;
  // Built before the lock is taken, so other threads don't wait for the allocation, and a failure
  // leaves the table unchanged.
  Token* t = NewToken(name, value);
  if (!t) return false;
  Locked lock;
  bool found;
  size_t at = Find(name, &found);
  if (found) {
    std::free(g_table->items[at]);
    // The new name compares equal to the old one, so the order holds without moving anything.
    g_table->items[at] = t;
    return true;
  }
  if (g_table->count == g_table->capacity) {
    size_t cap = g_table->capacity + 16;
    // The result goes to a separate pointer because a failed realloc leaves the old array valid
    // and still in use.
    auto** items = static_cast<Token**>(std::realloc(g_table->items, cap * sizeof(Token*)));
    if (!items) {
      std::free(t);
      return false;
    }
    g_table->items = items;
    g_table->capacity = cap;
  }
  // Runs from the end down so that no pointer is overwritten before it has moved.
  for (size_t k = g_table->count; k > at; --k) g_table->items[k] = g_table->items[k - 1];
  g_table->items[at] = t;
  ++g_table->count;
  return true;
}

bool Delete(const wchar_t* name) {
  if (!g_table) return false;
  Locked lock;
  bool found;
  size_t at = Find(name, &found);
  if (found) RemoveAt(at);
  return found;
}

bool Append(const wchar_t* name, size_t length, fmt::Output& out) {
  // A name of exactly kScratchChars characters still fits, as key has one more place for the
  // terminator.
  if (!g_table || length > fmt::kScratchChars) return false;
  wchar_t key[fmt::kScratchChars + 1];
  wmemcpy(key, name, length);
  key[length] = 0;
  // Held until the value has been appended, since Add or Delete on another thread could free the
  // token.
  Locked lock;
  bool found;
  size_t at = Find(key, &found);
  if (found) out.Append(g_table->items[at]->value, g_table->items[at]->value_length);
  return found;
}
}  // namespace tokens
}  // namespace kx
