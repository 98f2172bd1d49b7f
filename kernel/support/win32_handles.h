// Owners of every kind of system resource the module holds: kernel handles,
// files, file views, registry keys, modules, global blocks, GDI objects,
// device contexts and their selections, locks, process information. Each
// releases its resource once, when it goes out of scope or is reset, so every
// failure path unwinds in reverse order.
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

struct ViewTraits {  // MapViewOfFile results
  using Type = void*;
  static void* Empty() { return nullptr; }
  static void Close(void* v) { UnmapViewOfFile(v); }
};
template <typename T>
struct GdiObjectTraits {  // pens, brushes, fonts, bitmaps, regions
  using Type = T;
  static T Empty() { return nullptr; }
  static void Close(T o) { DeleteObject(o); }
};
struct DcTraits {  // CreateCompatibleDC and CreateDC results
  using Type = HDC;
  static HDC Empty() { return nullptr; }
  static void Close(HDC dc) { DeleteDC(dc); }
};
struct GlobalBlockTraits {  // GlobalAlloc blocks and handles
  using Type = void*;
  static void* Empty() { return nullptr; }
  static void Close(void* p) { GlobalFree(p); }
};

using UniqueView = UniqueHandle<ViewTraits>;
template <typename T = HGDIOBJ>
using UniqueGdiObject = UniqueHandle<GdiObjectTraits<T>>;
using UniqueDc = UniqueHandle<DcTraits>;
using GlobalBlock = UniqueHandle<GlobalBlockTraits>;

// The device context of a window (null: the screen), released to it.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a device context for the scope; the object it
// replaced is selected back at the end. A null object selects nothing.
// Declare it after the owners of the context and of the object, so that it
// is undone before either is released.
class DcSelection {
 public:
  DcSelection(HDC dc, HGDIOBJ object) : dc_(dc) {
    if (dc && object) {
      HGDIOBJ prev = SelectObject(dc, object);
      if (prev && prev != HGDI_ERROR) old_ = prev;
    }
  }
  ~DcSelection() {
    if (old_) SelectObject(dc_, old_);
  }
  DcSelection(const DcSelection&) = delete;
  DcSelection& operator=(const DcSelection&) = delete;
  // The object went in (false for a null object or a failed selection).
  explicit operator bool() const { return old_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// Holds an SRW lock exclusively for the lifetime of the scope.
class SrwExclusiveLock {
 public:
  explicit SrwExclusiveLock(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ~SrwExclusiveLock() { ReleaseSRWLockExclusive(lock_); }
  SrwExclusiveLock(const SrwExclusiveLock&) = delete;
  SrwExclusiveLock& operator=(const SrwExclusiveLock&) = delete;

 private:
  SRWLOCK* lock_;
};

// The process and thread handles CreateProcess hands back, closed together.
class UniqueProcessInformation {
 public:
  UniqueProcessInformation() = default;
  ~UniqueProcessInformation() { reset(); }
  UniqueProcessInformation(const UniqueProcessInformation&) = delete;
  UniqueProcessInformation& operator=(const UniqueProcessInformation&) = delete;
  PROCESS_INFORMATION* put() {  // for CreateProcess: releases what is held first
    reset();
    return &info_;
  }
  const PROCESS_INFORMATION& get() const { return info_; }
  void reset() {
    if (info_.hThread) CloseHandle(info_.hThread);
    if (info_.hProcess) CloseHandle(info_.hProcess);
    info_ = PROCESS_INFORMATION{};
  }

 private:
  PROCESS_INFORMATION info_{};
};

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

}  // namespace kx
