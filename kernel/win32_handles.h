// Small owners for system resources: every handle, key, block and lock the
// kernel holds is released by one of these, so that failure paths release in
// reverse order without hand-written ladders.
#pragma once
#include <windows.h>

namespace kx {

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

// Owns an open registry key.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { Reset(); }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY get() const { return key_; }
  HKEY* Receive() {
    Reset();
    return &key_;
  }
  void Reset() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// Owns a fixed block from the global heap (GlobalAlloc with GMEM_FIXED).
class GlobalBlock {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(void* p) : p_(p) {}
  ~GlobalBlock() {
    if (p_) GlobalFree(p_);
  }
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  void* get() const { return p_; }
  void* Release() {
    void* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  void* p_ = nullptr;
};

}  // namespace kx
