// KxDebugString: debug text to the device or file named in WIN.INI's
// "Debug" section, or into a small box drawn over the desktop. Process-wide
// state without a lock: meant for single-threaded debugging use.
#include <cwchar>

#include "kx.h"
#include "support/win32_handles.h"

namespace {

// Limit for the converted text. The buffer in ToDevice has three more bytes, enough for the line
// end added afterwards.
constexpr int kDeviceTextBytes = 640;

struct DebugDevice {
  bool opened = false;  // the WIN.INI entry was read
  wchar_t name[KX_PATH_CHARS] = {};
  HANDLE handle = INVALID_HANDLE_VALUE;  // kept for the life of the process
  DWORD ioctl = 0;                        // 0: plain writes
};
DebugDevice g_device;

// State of the box kept between calls: its place on the screen, and the point where the next text
// starts.
struct ScreenBox {
  bool ready = false;
  RECT box = {};
  int x = 0, y = 0;
};
ScreenBox g_screen;

// OPEN_ALWAYS keeps the contents of an existing file, which ToDevice relies on when it appends.
HANDLE OpenForWriting(const wchar_t* name) {
  return CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void OpenDevice() {
  // Set before the attempt, so a device that cannot be opened is not tried again on every call.
  g_device.opened = true;
  GetProfileStringW(L"Debug", L"LogToFilePath", L"COM1", g_device.name, KX_PATH_CHARS);
  g_device.handle = OpenForWriting(g_device.name);
  if (_wcsicmp(g_device.name, L"COM1") == 0) {
    if (g_device.handle == INVALID_HANDLE_VALUE) g_device.handle = OpenForWriting(L"AUX");
    DCB dcb = {sizeof(dcb)};
    // The current settings are read first, so only speed, byte size and parity change and the rest
    // of the port's setup is kept.
    if (g_device.handle != INVALID_HANDLE_VALUE && GetCommState(g_device.handle, &dcb)) {
      dcb.BaudRate = 115200;
      dcb.ByteSize = 8;
      dcb.Parity = NOPARITY;
      SetCommState(g_device.handle, &dcb);
    }
  }
  g_device.ioctl = DWORD(GetProfileIntW(L"Debug", L"DeviceIoctl", 0));
}

BOOL ToDevice(const wchar_t* text, BOOL lineEnd) {
  char bytes[kDeviceTextBytes + 3];
  int n = 0;
  if (text && text[0]) {
    // At most 640 bytes: as many whole characters as convert into them.
    int count = int(wcsnlen(text, kDeviceTextBytes));
    // The conversion returns 0 when the result does not fit, so the text is shortened by one
    // character until it does. With 640 characters of two bytes each, the loop ends at 320.
    while (count > 0 && (n = WideCharToMultiByte(CP_ACP, 0, text, count, bytes, kDeviceTextBytes, nullptr, nullptr)) == 0)
      --count;
  }
  if (!g_device.opened) OpenDevice();
  if (g_device.handle == INVALID_HANDLE_VALUE) return FALSE;
  DWORD done = 0;
  if (g_device.ioctl != 0) {
    // The control-code path ends lines with a bare line feed, while plain writes use CR LF.
    if (lineEnd) bytes[n++] = '\n';
    return DeviceIoControl(g_device.handle, g_device.ioctl, bytes, DWORD(n), nullptr, 0, &done, nullptr);
  }
  if (lineEnd) {
    bytes[n++] = '\r';
    bytes[n++] = '\n';
  }
  // A disk file is appended to, never overwritten from its start.
  if (GetFileType(g_device.handle) == FILE_TYPE_DISK) SetFilePointer(g_device.handle, 0, nullptr, FILE_END);
  return WriteFile(g_device.handle, bytes, DWORD(n), &done, nullptr);
}

BOOL ToScreen(const char* text, BOOL lineEnd) {
  kx::WindowDc screen(nullptr);
  if (!screen) return FALSE;
  const HDC dc = screen.get();
  kx::DcSelection font(dc, GetStockObject(ANSI_FIXED_FONT));
  SIZE zero = {0, 0};
  GetTextExtentPoint32A(dc, "0", 1, &zero);
  const int lineHeight = zero.cy > 0 ? zero.cy : 12;
  if (!g_screen.ready) {
    RECT clip;
    GetClipBox(dc, &clip);
    RECT box = {clip.left, clip.top, clip.right - 80, clip.bottom};
    const int lines = GetProfileIntW(L"Debug", L"LogToScreenLines", 5);
    // A count of zero or less leaves the box at full height. Otherwise the two extra pixels hold
    // the top and bottom frame: 5 lines of 12 pixels make a box 62 high.
    if (lines > 0) box.top = box.bottom - lines * lineHeight - 2;
    g_screen.box = box;
    HBRUSH gray = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    FillRect(dc, &box, gray);
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    g_screen.x = box.left + 1;
    g_screen.y = box.top + 1;
    g_screen.ready = true;
  }
  const RECT& box = g_screen.box;
  const int len = text ? int(strlen(text)) : 0;
  SIZE ext = {0, 0};
  if (len) GetTextExtentPoint32A(dc, text, len, &ext);
  RECT clear = {g_screen.x, g_screen.y, g_screen.x + ext.cx + 2, g_screen.y + lineHeight};
  FillRect(dc, &clear, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  if (len) TextOutA(dc, g_screen.x, g_screen.y, text, len);
  if (lineEnd) {
    g_screen.x = box.left + 1;
    g_screen.y += lineHeight;
  } else {
    g_screen.x += ext.cx;
  }
  // Output starts again at the top left once the row is full or another line would not fit. In the
  // box 62 high, rows start at 1, 13, 25, 37 and 49, and 61 wraps.
  if (g_screen.x >= box.right - 1 || g_screen.y + lineHeight > box.bottom - 1) {
    g_screen.x = box.left + 1;
    g_screen.y = box.top + 1;
  }
  // The gray strip clears what remains of older text where the next output goes. In a box of one
  // line it would wipe the text just drawn, so it is left out there.
  if (box.bottom - box.top > 2 * lineHeight) {
    RECT strip = {g_screen.x, g_screen.y, box.right - 1, g_screen.y + lineHeight};
    FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  }
  return TRUE;
}

}  // namespace

// The type of text depends on the destination: wide characters for KXDEBUG_DEVICE, ANSI for any
// other value.
KX_EXTERN_C BOOL KXAPI KxDebugString(const void* text, BOOL lineEnd, int destination) {
  if (destination == KXDEBUG_DEVICE) return ToDevice(static_cast<const wchar_t*>(text), lineEnd);
  return ToScreen(static_cast<const char*>(text), lineEnd);
}
