// Hex and exception dumps: exact lines, and never a byte past the room given.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx.h"

namespace {

// Checks the hex and exception dumps by comparing their text with lines built at run time, since
// each dump line starts with an address that Hex8 has to supply. The bounds tests fill a buffer
// with the sentinel and state a smaller size than it has, so one byte written too many shows up at
// index size. No exception is ever raised: MakeAccessViolation fills in a record around the
// thread's real registers. The filter test answers the error box through AnswerBox, which leaves
// the text and style in two globals for the test to read.
constexpr char kSentinel = '\x7f';

std::string Hex8(const void* p) {
  char b[16];
  snprintf(b, sizeof(b), "%08X", unsigned(reinterpret_cast<ULONG_PTR>(p)));
  return b;
}

TEST(HexDump, BytesAndWordsLines) {
  static const unsigned char data[12] = {'A', 'B', 'C', 0x01, 'x', 0x7F, 'y', 'z', '1', '2', 0xFF, '3'};
  char out[512];
  // Eight bytes go on a line, so ten make two lines. Bytes outside printable ASCII, here 0x01 and
  // 0x7F, become dots in the text column, and a short line is padded with blanks to keep that
  // column aligned.
  int n = KxErrorHandler_DumpHex(out, sizeof(out), data, 10);
  const std::string expected = " " + Hex8(data) + ": 41 42 43 01 78 7F 79 7A ABC.x.yz\r\n" + " " + Hex8(data + 8) +
                               ": 31 32                   12\r\n";
  EXPECT_EQ(std::string(out), expected);
  EXPECT_EQ(n, int(expected.size()));

  static const DWORD words[5] = {0x11223344, 0xDEADBEEF, 0, 1, 0xCAFEF00D};
  n = KxErrorHandler_DumpHexDWords(out, sizeof(out), words, 5);
  const std::string w = " " + Hex8(words) + ": 11223344 DEADBEEF 00000000 00000001 \r\n" + " " + Hex8(words + 4) +
                        ": CAFEF00D \r\n";
  EXPECT_EQ(std::string(out), w);
  EXPECT_EQ(n, int(w.size()));

  // An unreadable page shows as dots.
  void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  // The page is reserved but not committed, so reading it faults. The dump has to survive that and
  // print two dots per byte, or eight per DWORD.
  ASSERT_NE(page, nullptr);
  KxErrorHandler_DumpHex(out, sizeof(out), page, 2);
  EXPECT_EQ(std::string(out), " " + Hex8(page) + ": .. ..                   ..\r\n");
  KxErrorHandler_DumpHexDWords(out, sizeof(out), page, 1);
  EXPECT_EQ(std::string(out), " " + Hex8(page) + ": ........ \r\n");
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST(HexDump, StopsWhenLessThanFiftyBytesRemain) {
  static unsigned char data[64];
  for (int i = 0; i < 64; ++i) data[i] = static_cast<unsigned char>(i);
  for (int size : {1, 10, 49, 50, 60, 100, 150}) {
    char out[200];
    memset(out, kSentinel, sizeof(out));
    int n = KxErrorHandler_DumpHex(out, size, data, 64);
    EXPECT_LT(n, size) << size;
    EXPECT_EQ(int(strlen(out)), n) << size;
    EXPECT_EQ(out[size], kSentinel) << size;
    EXPECT_EQ(n % 45, 0) << "whole lines only, size " << size;
    // A full line takes 45 bytes and is started only while at least 50 remain. Size 100 leaves 55
    // after the first line, so a second fits and n is 90; size 150 gives three lines. The test for
    // >= 0 is needed because division truncates toward zero: for size 60, -35 / 45 + 1 would count
    // a second line.
    EXPECT_EQ(n / 45, size < 50 ? 0 : 1 + (size - 45 - 50 >= 0 ? (size - 45 - 50) / 45 + 1 : 0)) << size;
  }
}

EXCEPTION_POINTERS MakeAccessViolation(EXCEPTION_RECORD* rec, CONTEXT* ctx) {
  memset(rec, 0, sizeof(*rec));
  RtlCaptureContext(ctx);
  rec->ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  // Eip exists only in the 32-bit x86 CONTEXT, so this builds for that target alone.
  rec->ExceptionAddress = reinterpret_cast<void*>(ULONG_PTR(ctx->Eip));
  rec->NumberParameters = 2;
  // For an access violation, parameter 0 is the kind of access (1 is a write) and parameter 1 the
  // address, hence "WRITE:0x10" in the dump.
  rec->ExceptionInformation[0] = 1;
  rec->ExceptionInformation[1] = 0x10;
  // The result points into the caller's rec and ctx, which must outlive it.
  return {rec, ctx};
}

TEST(ExceptionDump, SectionsAndBounds) {
  EXCEPTION_RECORD rec;
  CONTEXT ctx;
  EXCEPTION_POINTERS ep = MakeAccessViolation(&rec, &ctx);
  static char out[8192];
  int n = KxErrorHandler_DumpExceptionRecord(out, sizeof(out), "render", &ep, 0);
  const std::string dump(out, size_t(n));
  char first[96];
  snprintf(first, sizeof(first), "Exception 0xC0000005 (access violation) WRITE:0x10 IP:0x%X\r\n", unsigned(ctx.Eip));
  EXPECT_EQ(dump.substr(0, strlen(first)), first);
  for (const char* part : {"In Module '", "Thread: render ID=0x", "Registers:\r\n EAX=", "Bytes at CS:EIP:\r\n",
                           "Stack Dump:\r\n"})
    EXPECT_NE(dump.find(part), std::string::npos) << part;

  // With 0x01 as the last argument the dump ends after its first line; 0 gives all the sections
  // checked above.
  n = KxErrorHandler_DumpExceptionRecord(out, sizeof(out), nullptr, &ep, 0x01);
  EXPECT_EQ(std::string(out, size_t(n)), first);
  rec.ExceptionCode = 0x12345678;
  rec.NumberParameters = 0;
  n = KxErrorHandler_DumpExceptionRecord(out, sizeof(out), nullptr, &ep, 0x01);
  EXPECT_EQ(std::string(out).substr(0, 30), "Exception 0x12345678 (Unknown ");

  rec.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  rec.NumberParameters = 2;
  for (int size : {1, 30, 49, 60, 120, 300, 700, 2000}) {
    static char small[4096];
    memset(small, kSentinel, sizeof(small));
    n = KxErrorHandler_DumpExceptionRecord(small, size, "a thread with a rather long name for its line", &ep, 0);
    EXPECT_LT(n, size) << size;
    EXPECT_EQ(int(strlen(small)), n) << size;
    EXPECT_EQ(small[size], kSentinel) << size;
  }
}

TEST(ExceptionFilter, MisalignmentIsPassedOn) {
  EXCEPTION_RECORD rec;
  CONTEXT ctx;
  EXCEPTION_POINTERS ep = MakeAccessViolation(&rec, &ctx);
  rec.ExceptionCode = EXCEPTION_DATATYPE_MISALIGNMENT;
  EXPECT_EQ(KxErrorHandler_ExceptionFilter(&ep, "t"), EXCEPTION_CONTINUE_SEARCH);
}

std::wstring g_boxText;
UINT g_boxStyle = 0;
int CALLBACK AnswerBox(void*, HWND, LPCWSTR text, LPCWSTR, UINT style) {
  g_boxText = text ? text : L"";
  g_boxStyle = style;
  return IDOK;
}

TEST(ExceptionFilter, ShowsTheDumpInAnErrorBoxAndHandlesTheException) {
  if (IsDebuggerPresent()) GTEST_SKIP() << "a debugger takes the exception";
  ASSERT_TRUE(KxMsgBoxSetAppData(GetModuleHandleW(nullptr), nullptr, L"Kx Crash Test"));
  ASSERT_TRUE(KxMsgBoxSetHook(AnswerBox, nullptr));
  EXCEPTION_RECORD rec;
  CONTEXT ctx;
  EXCEPTION_POINTERS ep = MakeAccessViolation(&rec, &ctx);
  KxErrorHandler_DetailsAddString(1, L"earlier line");
  EXPECT_EQ(KxErrorHandler_ExceptionFilter(&ep, "worker %s %n"), EXCEPTION_EXECUTE_HANDLER);
  // The hook goes before the checks, so it cannot answer boxes of later tests.
  KxMsgBoxSetHook(nullptr, nullptr);
  EXPECT_EQ(g_boxStyle, UINT(MB_ICONEXCLAMATION | KXMB_DETAILS));
  // Position 0 means the text begins with this sentence, not merely contains it.
  EXPECT_EQ(g_boxText.find(L"An error occurred during the current operation.\n\nAn Exception has occurred."), 0u)
      << std::string(g_boxText.begin(), g_boxText.end());
  EXPECT_NE(g_boxText.find(L"Exception 0xC0000005 (access violation) WRITE:0x10"), std::wstring::npos);
  EXPECT_NE(g_boxText.find(L"Thread: worker %s %n ID=0x"), std::wstring::npos) << "the thread name is text";
  EXPECT_EQ(g_boxText.find(L"earlier line"), std::wstring::npos) << "the filter starts its own details";
  EXPECT_NE(g_boxText.find(L"<Details>\r\nKx Crash Test\r\nException 0x"), std::wstring::npos)
      << "the caption, then the dump";
  EXPECT_EQ(KxErrorHandler_DetailsInfo(nullptr, nullptr, nullptr), nullptr) << "the box cleared the details";
}

}  // namespace
