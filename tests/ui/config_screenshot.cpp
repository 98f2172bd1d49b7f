// Shows the driver's configuration page in a real window, as the workstation
// would host it, and saves what the screen shows of that window as a PNG
// file: config_screenshot <output.png> [en|de|ja].
#include <windows.h>
#include <ocidl.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/config_page.h"
#include "driver/cycle/driver_objects.h"
#include "kernel_start.h"
#include "kx.h"
#include "lang/lang_record.h"

namespace {

// --- a minimal PNG writer: 24-bit RGB, zlib stored blocks -------------------

uint32_t Crc(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
  // The checksum works bit by bit, lowest bit first, and is returned without the final inversion,
  // which Chunk applies. An uninverted result could be passed back as c to go on over a second
  // buffer.
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c;
}

void Be32(std::vector<uint8_t>& v, uint32_t x) {
  // Most significant byte first, the order PNG uses for its numbers: 0x01020304 is pushed as 01 02
  // 03 04.
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  // The length counts the data alone, while the checksum covers the four type letters as well, so
  // both are joined in body before Crc runs. The type must have at least four characters.
  Be32(out, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Be32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

std::vector<uint8_t> Png(int w, int h, const std::vector<uint8_t>& rgbRows) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Be32(ihdr, uint32_t(w));
  Be32(ihdr, uint32_t(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  std::vector<uint8_t> z = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  // A stored block carries a 16-bit length, so it holds at most 65535 bytes. 100000 bytes become a
  // block of 65535 with the final flag 0 and one of 34465 with the flag 1. The pos == 0 test lets
  // empty input in once to write an empty final block, and the break on n == 0 then ends the loop.
  for (size_t pos = 0; pos < rgbRows.size() || pos == 0;) {
    const size_t n = std::min<size_t>(65535, rgbRows.size() - pos);
    z.push_back(pos + n >= rgbRows.size() ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), rgbRows.begin() + pos, rgbRows.begin() + pos + n);
    for (size_t i = pos; i < pos + n; ++i) {
      // The Adler-32 sums run over the raw bytes, without the block headers, and carry on from
      // block to block. A single zero byte gives a = 1 and b = 1, stored after the last block as
      // 00 01 00 01.
      a = (a + rgbRows[i]) % 65521;
      b = (b + a) % 65521;
    }
    pos += n;
    if (n == 0) break;
  }
  Be32(z, (b << 16) | a);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

void Pump() {
  // Fifty rounds with a 20 ms sleep keep messages flowing for at least a second, so painting that
  // is posted late still reaches the screen before it is copied.
  MSG m;
  for (int i = 0; i < 50; ++i) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(20);
  }
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) {
    fprintf(stderr, "usage: config_screenshot <output.png> [en|de|ja]\n");
    return 2;
  }
  if (!kx::KernelStart(GetModuleHandleW(nullptr))) return 1;
  CoInitialize(nullptr);
  const std::wstring language = argc > 2 ? argv[2] : L"en";
  // A missing or unknown language ends up as 1033, English. The language is set before the page
  // and the probe dialog are created.
  const LCID lcid = language == L"de" ? 1031 : language == L"ja" ? 1041 : 1033;
  KxLang_UpdateKernelLCID(kx::KernelLang(), lcid, FALSE);

  rwdrv::ReWireOutputDevice* device = rwdrv::OutputDevice_Allocate(nullptr);
  // This reference is the program's own. It is given back near the end, after the page has let go
  // of its objects.
  device->iface.vtbl->AddRef(&device->iface);
  device->extraChannels = 4;
  device->extraMonoChannels = 2;
  device->threadPriority = 15;

  IPropertyPage* page = nullptr;
  if (rwdrv::PropertyPage_Create(IID_IPropertyPage, reinterpret_cast<void**>(&page)) != S_OK) return 1;
  IUnknown* objects[] = {reinterpret_cast<IUnknown*>(&device->iface)};
  page->SetObjects(1, objects);
  // Without a site the page is measured through its information record.
  HWND probe = KxCreateDialogParam(kx::KernelLang(), MAKEINTRESOURCEW(1368), GetDesktopWindow(),
                                   rwdrv::ConfigDialogProc, 0);
  // These measures stand when the probe dialog cannot be created.
  RECT pr = {0, 0, 380, 180};
  if (probe) {
    GetWindowRect(probe, &pr);
    DestroyWindow(probe);
  }
  const int pw = pr.right - pr.left, ph = pr.bottom - pr.top;
  // The host stands in for the workstation's settings window: a plain
  // window in the dialog colour with the page inset by a margin.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"KxConfigPageHost";
  RegisterClassW(&wc);
  constexpr int kMargin = 8;
  // The extra 2 pixels make room for the one-pixel border on both sides: a page 380 wide gets a
  // host of 380 + 16 + 2 = 398. Clipping the children keeps the host's background from being
  // painted over the page.
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"Tarn Pro 6.0 - ReWire Driver", WS_POPUP | WS_BORDER |
                              WS_CLIPCHILDREN, 40, 40, pw + 2 * kMargin + 2, ph + 2 * kMargin + 2, nullptr, nullptr,
                              wc.hInstance, nullptr);
  RECT r = {kMargin, kMargin, kMargin + pw, kMargin + ph};
  if (page->Activate(host, &r, FALSE) != S_OK) return 1;
  page->Show(SW_SHOW);
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();

  RECT wr;
  GetWindowRect(host, &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so the first row in memory is the top row, as PNG
  // expects.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  // The copy is taken from the screen and not from the window, so anything lying over the host
  // would appear in the picture.
  BitBlt(mem, 0, 0, w, h, screen, wr.left, wr.top, SRCCOPY);
  // GDI may hold drawing calls back in a batch. They must be finished before the pixels are read
  // straight from memory.
  GdiFlush();
  std::vector<uint8_t> rows;
  rows.reserve(size_t(h) * (1 + 3 * size_t(w)));
  const auto* px = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < h; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      // Pixels of 32 bits need no padding at the row end, so the offset is plain arithmetic.
      // Memory holds blue, green, red, and the push below turns them round to RGB.
      const uint8_t* p = px + (size_t(y) * w + x) * 4;
      rows.insert(rows.end(), {p[2], p[1], p[0]});
    }
  }
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  const std::vector<uint8_t> png = Png(w, h, rows);
  HANDLE f = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  const bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, png.data(), DWORD(png.size()), &written, nullptr) &&
                  written == png.size();
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);

  // The page's window is a child of the host, so the page is deactivated and released before the
  // host is destroyed.
  page->Deactivate();
  page->SetObjects(0, nullptr);
  page->Release();
  DestroyWindow(host);
  device->iface.vtbl->Release(&device->iface);
  CoUninitialize();
  kx::KernelStop();
  printf("%s %dx%d\n", ok ? "saved" : "failed", w, h);
  return ok ? 0 : 1;
}
