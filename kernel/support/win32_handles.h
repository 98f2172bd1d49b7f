// Owners of system handles: each releases its handle once, when it goes out
// of scope or is reset, so every failure path unwinds in reverse order.
#pragma once
#include <windows.h>

namespace kx {

// Generic owner: Traits gives the empty value and the release call.
template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;
  UniqueHandle() = default;
  explicit UniqueHandle(Type h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }

  Type get() const { return h_; }
  bool valid() const { return h_ != Traits::Empty(); }
  explicit operator bool() const { return valid(); }
  Type* put() {  // for out parameters: releases what is held first
    reset();
    return &h_;
  }
  Type release() {
    Type h = h_;
    h_ = Traits::Empty();
    return h;
  }
  void reset(Type h = Traits::Empty()) {
    if (h_ != Traits::Empty()) Traits::Close(h_);
    h_ = h;
  }

 private:
  Type h_ = Traits::Empty();
};

struct RegKeyTraits {
  using Type = HKEY;
  static HKEY Empty() { return nullptr; }
  static void Close(HKEY k) { RegCloseKey(k); }
};
struct FileHandleTraits {  // CreateFile results: empty is INVALID_HANDLE_VALUE
  using Type = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct KernelHandleTraits {  // events, threads, mappings: empty is null
  using Type = HANDLE;
  static HANDLE Empty() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindHandleTraits {
  using Type = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};
struct ModuleTraits {
  using Type = HMODULE;
  static HMODULE Empty() { return nullptr; }
  static void Close(HMODULE m) { FreeLibrary(m); }
};

using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFind = UniqueHandle<FindHandleTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;

// Holds a critical section entered for the lifetime of the scope. A null
// section is allowed and means "nothing to hold".
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION* cs) : cs_(cs) {
    if (cs_) EnterCriticalSection(cs_);
  }
  ~CriticalSectionLock() {
    if (cs_) LeaveCriticalSection(cs_);
  }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

// Owns an open registry key (the owner above, with the names the language
// and list units use).
class RegKey : public UniqueRegKey {
 public:
  HKEY* Receive() { return put(); }
  void Reset() { reset(); }
};

// Owns a fixed block from the global heap (GlobalAlloc with GMEM_FIXED).
struct GlobalBlockTraits {
  using Type = void*;
  static void* Empty() { return nullptr; }
  static void Close(void* p) { GlobalFree(p); }
};
class GlobalBlock : public UniqueHandle<GlobalBlockTraits> {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(void* p) : UniqueHandle<GlobalBlockTraits>(p) {}
  void* Release() { return release(); }
};

}  // namespace kx
