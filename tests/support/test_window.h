// A real top-level window for interface tests, destroyed with its owner.
#pragma once
#include <windows.h>

namespace uitest {

class TestWindow {
 public:
  TestWindow(int x, int y, int w, int h, DWORD style = WS_POPUP, HWND parent = nullptr,
             const wchar_t* cls = L"STATIC") {
    hwnd_ = CreateWindowExW(0, cls, L"", style, x, y, w, h, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~TestWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND get() const { return hwnd_; }
  RECT Rect() const {
    RECT r = {};
    GetWindowRect(hwnd_, &r);
    return r;
  }

 private:
  HWND hwnd_;
};

}  // namespace uitest
