// CLog's lifetime for callers built with the platform's own compiler as well
// as GCC: its construction and destruction, the one virtual table every
// object is given for both kinds of caller, and the memory of new and delete.
//
// Both compilers put the virtual table pointer first and the members after it
// in the same order, so the object layout is one. They differ in the table:
//   GCC:      [-2] offset to top, [-1] type information, [0] complete
//             destructor, [1] deleting destructor (thiscall, no argument);
//   platform: [0] deleting destructor (thiscall, one unsigned flags argument
//             on the stack: bit 0 free the memory, bit 1 an array made by
//             new[] whose element count sits in the word before it).
// Every CLog points at one table with the platform's deleting destructor in
// slot 0 and GCC's in slot 1; GCC callers reach slot 0 only through an
// explicit destructor call through a pointer, which the header rules out.
// The platform's names for the members are aliases in the .def; the two
// members whose conventions differ (the constructor, which returns the
// object there, and the deleting destructor) are the functions below. The
// file and its lines are log.cpp's; the destructor closes the file there.
// Memory for new and new[] comes from the process heap, so that every module
// frees what another made.
#include <new>
#include <typeinfo>

#include "kx.h"

static_assert(sizeof(void*) == 4, "the shared layout is the 32-bit one");
static_assert(sizeof(CLog) == 4 + 4 * 4 + 2 * 260 * 2 + sizeof(CRITICAL_SECTION), "CLog layout");

// GCC's deleting destructor of CLog, by its symbol.
extern "C" void GccCLogDeletingDestructor() __asm__("__ZN4CLogD0Ev");

// The platform's constructor and deleting destructor; exported through the
// .def under the platform compiler's names.
CLog* __attribute__((thiscall)) PlatformConstruct(CLog* log) __asm__("_KxCLogConstructPlatform");
void* __attribute__((thiscall)) PlatformDeletingDestructor(CLog* log, unsigned flags) __asm__("_KxCLogDeletePlatform");

namespace {

constexpr unsigned kFreeMemory = 1;
constexpr unsigned kArray = 2;

struct SharedTable {
  ptrdiff_t offsetToTop;
  const std::type_info* type;
  const void* slots[2];
};

const SharedTable kTable = {
    0,
    &typeid(CLog),
    {reinterpret_cast<const void*>(&PlatformDeletingDestructor),
     reinterpret_cast<const void*>(&GccCLogDeletingDestructor)},
};

void* HeapBlock(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }

void FreeHeapBlock(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

// Points the object at the table that serves both kinds of caller.
void UseSharedTable(CLog* log) { *reinterpret_cast<const void* const**>(log) = kTable.slots; }

}  // namespace

CLog::CLog() : initialised_(0), file_(nullptr), flags_(0), maximumSize_(-1) {
  fileName_[0] = 0;
  previousName_[0] = 0;
  InitializeCriticalSection(&lock_);
  UseSharedTable(this);
}

CLog::~CLog() {
  CloseFile();
  DeleteCriticalSection(&lock_);
}

CLog* __attribute__((thiscall)) PlatformConstruct(CLog* log) { return ::new (log) CLog; }

void* __attribute__((thiscall)) PlatformDeletingDestructor(CLog* log, unsigned flags) {
  if (flags & kArray) {
    size_t* count = reinterpret_cast<size_t*>(log) - 1;
    for (size_t i = *count; i-- > 0;) log[i].CLog::~CLog();
    if (flags & kFreeMemory) CLog::operator delete[](count);
    return count;
  }
  log->CLog::~CLog();
  if (flags & kFreeMemory) CLog::operator delete(log);
  return log;
}

void* CLog::operator new(size_t size) KX_NOTHROW { return HeapBlock(size); }
void CLog::operator delete(void* block) { FreeHeapBlock(block); }
void* CLog::operator new[](size_t size) KX_NOTHROW { return HeapBlock(size); }
void CLog::operator delete[](void* block) { FreeHeapBlock(block); }
