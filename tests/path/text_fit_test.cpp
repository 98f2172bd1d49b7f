// Fitting texts and paths into a pixel width, measured with a real font.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "kx.h"

namespace {

class Fitting : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    ASSERT_NE(font_, nullptr);
    old_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  int Width(const std::wstring& s) const {
    SIZE sz = {0, 0};
    GetTextExtentPoint32W(dc_, s.c_str(), int(s.size()), &sz);
    return sz.cx;
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(Fitting, TheFontMeasuresText) { EXPECT_GT(Width(L"Take 100"), Width(L"Take")); }

TEST_F(Fitting, StringEllipsisCutsTheEnd) {
  const std::wstring text = L"Master Bus Reverb Return";
  const int full = Width(text);
  struct Case {
    int width;
    int size;
  } cases[] = {{full / 2, 64}, {full / 3, 64}, {full - 1, 64}, {full / 2, 25}, {full, 26}};
  for (const auto& c : cases) {
    wchar_t buf[80];
    wmemset(buf, L'#', 80);
    wcscpy(buf, text.c_str());
    ASSERT_EQ(KxCalcStringEllipsis(dc_, buf, c.size, c.width), TRUE) << c.width << " " << c.size;
    std::wstring out = buf;
    ASSERT_GT(out.size(), 3u);
    EXPECT_EQ(out.substr(out.size() - 3), L"...");
    const size_t n = out.size() - 3;
    EXPECT_EQ(out.substr(0, n), text.substr(0, n));
    EXPECT_LE(Width(out), c.width - 2);
    EXPECT_LE(int(out.size()) + 1, c.size) << "n + 4 characters of room";
    // As long as possible: one more character would not fit or not have room.
    if (int(n) + 5 <= c.size) {
      EXPECT_GT(Width(text.substr(0, n + 1) + L"..."), c.width - 2);
    }
    EXPECT_EQ(buf[c.size], L'#');
  }
}

TEST_F(Fitting, StringEllipsisKeepsTextThatFitsOrCannotBeFitted) {
  wchar_t buf[32] = L"Bass";
  EXPECT_EQ(KxCalcStringEllipsis(dc_, buf, 32, Width(L"Bass") + 2), TRUE);
  EXPECT_STREQ(buf, L"Bass");
  wcscpy(buf, L"Bassline");
  EXPECT_EQ(KxCalcStringEllipsis(dc_, buf, 32, 3), FALSE);
  EXPECT_STREQ(buf, L"Bassline");
  wcscpy(buf, L"Bassline");
  EXPECT_EQ(KxCalcStringEllipsis(dc_, buf, 4, Width(L"B...") + 2), FALSE) << "no room for n + 4";
  EXPECT_STREQ(buf, L"Bassline");
}

TEST_F(Fitting, StringEllipsisFromEndKeepsTheTail) {
  const std::wstring text = L"C:\\Projects\\Album\\Take 12.wav";
  wchar_t buf[64];
  wcscpy(buf, text.c_str());
  const int width = Width(text) / 2;
  ASSERT_EQ(KxCalcStringEllipsisFromEnd(dc_, buf, 64, width), TRUE);
  std::wstring out = buf;
  EXPECT_EQ(out.substr(0, 3), L"...");
  EXPECT_EQ(text.substr(text.size() - (out.size() - 3)), out.substr(3));
  EXPECT_LE(Width(out), width - 2);
}

TEST_F(Fitting, PathEllipsisShortensTheFolderPart) {
  const std::wstring path = L"C:\\Program Files\\Tarn\\Song.prj";
  wchar_t buf[64];
  ASSERT_EQ(KxCalcPathEllipsisEx(dc_, path.c_str(), buf, 64, Width(path)), S_OK);
  EXPECT_EQ(std::wstring(buf), path) << "fits as it is";

  const int width = Width(L"C:\\Prog...\\Song.prj");
  ASSERT_EQ(KxCalcPathEllipsisEx(dc_, path.c_str(), buf, 64, width), S_OK);
  std::wstring out = buf;
  const size_t dots = out.find(L"...\\Song.prj");
  ASSERT_NE(dots, std::wstring::npos) << out;
  EXPECT_EQ(dots + 12, out.size());
  EXPECT_EQ(path.substr(0, dots), out.substr(0, dots));
  EXPECT_LE(Width(out), width);

  ASSERT_EQ(KxCalcPathEllipsisEx(dc_, L"Song.prj", buf, 64, 5), S_OK);
  EXPECT_STREQ(buf, L"...\\Song.prj");

  // The buffer bounds the result, not the width.
  wchar_t small[16];
  wmemset(small, L'#', 16);
  ASSERT_EQ(KxCalcPathEllipsisEx(dc_, path.c_str(), small, 12, Width(path) - 1), S_OK);
  EXPECT_LE(wcslen(small), 11u);
  EXPECT_EQ(small[12], L'#');
}

TEST_F(Fitting, InPlacePathEllipsisNeverLengthensTheText) {
  struct Case {
    const wchar_t* path;
    int width;
  } cases[] = {{L"Song.prj", 5}, {L"C:\\Program Files\\Tarn\\Song.prj", 60}, {L"C:\\x\\Song.prj", 1}};
  for (const auto& c : cases) {
    wchar_t buf[64];
    wmemset(buf, L'#', 64);
    wcscpy(buf, c.path);
    EXPECT_EQ(KxCalcPathEllipsis(dc_, buf, c.width), TRUE);
    EXPECT_LE(wcslen(buf), wcslen(c.path)) << c.path;
    EXPECT_EQ(buf[wcslen(c.path) + 1], L'#');
  }
}

TEST_F(Fitting, FileNameFormats) {
  const wchar_t* path = L"C:\\Program Files\\Tarn\\A rather long song name.prj";
  wchar_t buf[80];
  EXPECT_EQ(KxFilenameFormat(dc_, 1000, path, buf, 80, 0), S_OK);
  EXPECT_STREQ(buf, L"A rather long song name.prj");
  EXPECT_EQ(KxFilenameFormat(dc_, 1000, path, buf, 80, 4), S_OK);
  EXPECT_STREQ(buf, path);
  EXPECT_EQ(KxFilenameFormat(dc_, Width(L"A rather...") + 2, path, buf, 80, 2), S_OK);
  EXPECT_STREQ(buf, L"A rather...");
  wcscpy(buf, L"kept");
  EXPECT_EQ(KxFilenameFormat(dc_, 10, path, buf, 80, 3), S_OK);
  EXPECT_STREQ(buf, L"kept");
  EXPECT_EQ(KxFilenameFormat(dc_, 10, L"", buf, 80, 0), S_OK);
  EXPECT_STREQ(buf, L"");
  for (int mode : {-1, 5, 99}) EXPECT_EQ(KxFilenameFormat(dc_, 10, path, buf, 80, mode), E_INVALIDARG);
  EXPECT_EQ(KxFilenameFormat(dc_, 10, nullptr, buf, 80, 0), E_INVALIDARG);

  EXPECT_EQ(KxFilenameFormatForCtl(nullptr, path, buf, 80, 0), KX_S_NO_CONTROL);
  HWND w = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 104, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  SendMessageW(w, WM_SETFONT, WPARAM(font_), FALSE);
  EXPECT_EQ(KxFilenameFormatForCtl(w, path, buf, 80, 4), S_OK);
  EXPECT_LE(Width(buf), 100 - 2);
  // The file name alone is wider than the control: the whole folder part goes.
  EXPECT_EQ(KxCalcPathEllipsisExCtl(w, path, buf, 80, 4), S_OK);
  EXPECT_STREQ(buf, L"...\\A rather long song name.prj");
  DestroyWindow(w);
  EXPECT_EQ(KxFilenameFormatForWidth(font_, 100, path, buf, 80, 4), S_OK);
  EXPECT_LE(Width(buf), 98);
}

}  // namespace
