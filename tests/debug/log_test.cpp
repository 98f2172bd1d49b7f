// CLog through the module's exported class: levels, tags, time stamps,
// source positions and the roll-over to ".previous".
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "kx.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

// The log is a text file: lines end with CR LF on disk; compared as "\n".
std::string ReadAll(const std::wstring& path) {
  std::string s = kxtest::ReadFileBytes(path), out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return out;
}

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    name_ = std::wstring(tmp) + L"kxlog" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(name_.c_str());
    DeleteFileW((name_ + L".previous").c_str());
  }
  void TearDown() override {
    DeleteFileW(name_.c_str());
    DeleteFileW((name_ + L".previous").c_str());
  }
  std::wstring name_;
};

TEST_F(LogFile, LevelsSelectWhatIsWrittenWithItsTag) {
  CLog log;
  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_ERROR | LOGFLAGS_WARNING, -1), S_OK);
  EXPECT_STREQ(log.GetLogFileName(), name_.c_str());
  struct Case {
    LOGFLAGS level;
    const char* line;  // null: nothing written
  } cases[] = {
      {LOGFLAGS_ERROR, "ERR disk full 3\n"}, {LOGFLAGS_WARNING, "WARNdisk full 3\n"}, {LOGFLAGS_INFO, nullptr},
      {LOGFLAGS_DEBUG, nullptr},            {LOGFLAGS_ERROR | LOGFLAGS_INFO, "????disk full 3\n"}, {0, nullptr},
  };
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(log.Write(c.level, L"x.cpp", 1, L"%s %d", L"disk full", 3), S_OK) << c.level;
    if (c.line) expected += c.line;
    EXPECT_EQ(ReadAll(name_), expected) << "after level " << c.level;
  }
}

TEST_F(LogFile, TimeStampAndSourcePosition) {
  CLog log;
  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_ERROR | LOGFLAGS_TIME | LOGFLAGS_SOURCE, 0), S_OK);
  SYSTEMTIME t;
  GetLocalTime(&t);
  ASSERT_EQ(log.Write(LOGFLAGS_ERROR, L"C:\\src\\kernel\\render.cpp", 42, L"late by %d ms", 7), S_OK);
  const std::string line = ReadAll(name_);
  // "ERR  2006-05-17 09:03:07       render.cpp(  42): late by 7 ms\n"
  ASSERT_EQ(line.size(), 4u + 21u + 15u + 8u + 13u) << line;
  EXPECT_EQ(line.substr(0, 5), "ERR  ");
  char date[16];
  snprintf(date, sizeof(date), "%04d-%02d-%02d ", t.wYear, t.wMonth, t.wDay);
  EXPECT_EQ(line.substr(5, 11), date);
  EXPECT_EQ(line[18], ':');
  EXPECT_EQ(line[21], ':');
  EXPECT_EQ(line[24], ' ');
  EXPECT_EQ(line.substr(25), "     render.cpp(  42): late by 7 ms\n");
}

TEST_F(LogFile, MessagesAreTextNotFormatsOfTheTokens) {
  CLog log;
  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_INFO, 0), S_OK);
  std::wstring longText(3000, L'a');
  ASSERT_EQ(log.Write(LOGFLAGS_INFO, nullptr, 0, L"%s", longText.c_str()), S_OK);
  ASSERT_EQ(log.Write(LOGFLAGS_INFO, nullptr, 0, L"$(AppName) 100%%"), S_OK);
  EXPECT_EQ(ReadAll(name_), "INFO" + std::string(1023, 'a') + "\nINFO$(AppName) 100%\n");
}

TEST_F(LogFile, RollsOverToThePreviousFileAtTheLimit) {
  CLog log;
  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_INFO, 100), S_OK);
  for (int i = 0; i < 20 && kxtest::ReadFileBytes(name_).size() < 100; ++i)
    ASSERT_EQ(log.Write(LOGFLAGS_INFO, nullptr, 0, L"line %02d", i), S_OK);
  ASSERT_GE(kxtest::ReadFileBytes(name_).size(), 100u);
  const std::string first = ReadAll(name_);
  EXPECT_EQ(ReadAll(name_ + L".previous"), "(missing)");
  ASSERT_EQ(log.Write(LOGFLAGS_INFO, nullptr, 0, L"fresh"), S_OK);
  EXPECT_EQ(ReadAll(name_ + L".previous"), first);
  EXPECT_EQ(ReadAll(name_), "INFOfresh\n");
}

TEST_F(LogFile, InitRefusesBadArgumentsAndWriteNeedsInit) {
  CLog log;
  EXPECT_EQ(log.Write(LOGFLAGS_ERROR, nullptr, 0, L"x"), KX_E_INIT_FAILED);
  EXPECT_EQ(log.Init(name_.c_str(), 0, 0), E_INVALIDARG);
  EXPECT_EQ(log.Init(nullptr, LOGFLAGS_ERROR, 0), E_INVALIDARG);
  EXPECT_EQ(log.Write(LOGFLAGS_ERROR, nullptr, 0, L"x"), KX_E_INIT_FAILED);
  // A name of 251 characters fits, its ".previous" twin (260) does not.
  const std::wstring stem = L"C:\\" + std::wstring(247, L'n');
  EXPECT_EQ(log.Init((stem + L"n").c_str(), LOGFLAGS_ERROR, 0), E_INVALIDARG);
  EXPECT_NE(log.Init(stem.c_str(), LOGFLAGS_ERROR, 0), E_INVALIDARG) << "250 characters and the twin fit";
  log.Shutdown();
  EXPECT_EQ(log.Init(L"Q:\\no\\such\\folder\\x.log", LOGFLAGS_ERROR, 0), KX_E_FILE_OPEN);
  EXPECT_EQ(log.Write(LOGFLAGS_ERROR, nullptr, 0, L"x"), KX_E_INIT_FAILED);

  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_ERROR, 0), S_OK);
  EXPECT_EQ(log.Write(LOGFLAGS_ERROR, nullptr, 0, L"one"), S_OK);
  log.Shutdown();
  log.Shutdown();  // a closed stream is not closed again
  EXPECT_EQ(log.Write(LOGFLAGS_ERROR, nullptr, 0, L"two"), KX_E_INIT_FAILED);
  EXPECT_EQ(ReadAll(name_), "ERR one\n");
  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_ERROR, 0), S_OK);  // appends
  EXPECT_EQ(log.Write(LOGFLAGS_ERROR, nullptr, 0, L"three"), S_OK);
  EXPECT_EQ(ReadAll(name_), "ERR one\nERR three\n");
  EXPECT_EQ(kxtest::ReadFileBytes(name_), "ERR one\r\nERR three\r\n");
}

TEST_F(LogFile, ThreadsWriteWholeLines) {
  CLog log;
  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_INFO | LOGFLAGS_SOURCE, 2000), S_OK);
  struct Writer {
    CLog* log;
    wchar_t mark;
    static DWORD WINAPI Run(void* p) {
      auto* w = static_cast<Writer*>(p);
      std::wstring text(40, w->mark);
      for (int i = 0; i < 200; ++i) w->log->Write(LOGFLAGS_INFO, L"w.cpp", i, L"%s", text.c_str());
      return 0;
    }
  } a{&log, L'a'}, b{&log, L'b'};
  HANDLE t[2] = {CreateThread(nullptr, 0, Writer::Run, &a, 0, nullptr), CreateThread(nullptr, 0, Writer::Run, &b, 0, nullptr)};
  WaitForMultipleObjects(2, t, TRUE, INFINITE);
  CloseHandle(t[0]);
  CloseHandle(t[1]);
  log.Shutdown();
  // Whatever rolled over, every line in both files is whole.
  int lines = 0;
  for (const std::wstring& f : {name_ + L".previous", name_}) {
    std::istringstream in(ReadAll(f));
    for (std::string line; std::getline(in, line); ++lines) {
      ASSERT_EQ(line.size(), 4u + 15u + 8u + 40u) << line;
      EXPECT_EQ(line.substr(0, 4), "INFO");
      EXPECT_EQ(line.find_first_not_of(line.back(), 27), std::string::npos) << line;
    }
  }
  EXPECT_GT(lines, 0);
}

TEST_F(LogFile, ARollOverThatCannotRenameKeepsTheHistoryAndSaysSo) {
  {
    HANDLE f = CreateFileW((name_ + L".previous").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(f, "history\r\n", 9, &done, nullptr);
    CloseHandle(f);
  }
  CLog log;
  ASSERT_EQ(log.Init(name_.c_str(), LOGFLAGS_INFO, 50), S_OK);
  ASSERT_EQ(log.Write(LOGFLAGS_INFO, nullptr, 0, L"%s", std::wstring(60, L'a').c_str()), S_OK);
  // Another opener holds the log without delete sharing: it cannot be renamed.
  HANDLE holder = CreateFileW(name_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const HRESULT blocked = log.Write(LOGFLAGS_INFO, nullptr, 0, L"while held");
  EXPECT_TRUE(FAILED(blocked)) << std::hex << blocked;
  EXPECT_EQ(ReadAll(name_ + L".previous"), "history\n") << "the history survives a failed roll-over";
  EXPECT_EQ(ReadAll(name_), "INFO" + std::string(60, 'a') + "\nINFOwhile held\n") << "the line is still written";
  CloseHandle(holder);
  // Once the log can be renamed, the next write rolls over.
  EXPECT_EQ(log.Write(LOGFLAGS_INFO, nullptr, 0, L"free again"), S_OK);
  EXPECT_EQ(ReadAll(name_ + L".previous"), "INFO" + std::string(60, 'a') + "\nINFOwhile held\n");
  EXPECT_EQ(ReadAll(name_), "INFOfree again\n");
}

// Two processes append to one log at the same time: every line of both
// arrives whole, in its own line.
TEST_F(LogFile, TwoProcessesWritingOneLogLoseNoLine) {
  constexpr int kLines = 3000;
  wchar_t goName[64];
  swprintf(goName, 64, L"kxtest.log.go.%lu", GetCurrentProcessId());
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, goName);
  ASSERT_NE(go, nullptr);
  const std::wstring exe = kxtest::TestBinDir() + L"\\log_writer.exe";
  kxtest::ChildProcess a, b;
  const std::wstring tail = L" " + std::to_wstring(kLines) + L" {ready} " + goName;
  ASSERT_TRUE(a.Start(exe, L"\"" + name_ + L"\" a" + tail));
  ASSERT_TRUE(b.Start(exe, L"\"" + name_ + L"\" b" + tail));
  ASSERT_TRUE(a.WaitReady());
  ASSERT_TRUE(b.WaitReady());
  SetEvent(go);
  EXPECT_EQ(a.Wait(60000), 0u);
  EXPECT_EQ(b.Wait(60000), 0u);
  CloseHandle(go);

  const std::string raw = kxtest::ReadFileBytes(name_);
  std::vector<int> seen[2] = {std::vector<int>(kLines, 0), std::vector<int>(kLines, 0)};
  int lines = 0;
  size_t at = 0;
  while (at < raw.size()) {
    const size_t end = raw.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its CR LF at byte " << at;
    const std::string line = raw.substr(at, end - at);
    at = end + 2;
    ++lines;
    // "INFO" mark " " five digits " " sixty marks
    ASSERT_EQ(line.size(), 4u + 1u + 1u + 5u + 1u + 60u) << "torn line " << lines << ": " << line;
    const char mark = line[4];
    ASSERT_TRUE(mark == 'a' || mark == 'b') << line;
    ASSERT_EQ(line.substr(0, 4), "INFO") << line;
    ASSERT_EQ(line.substr(12), std::string(60, mark)) << line;
    const int n = atoi(line.substr(6, 5).c_str());
    ASSERT_TRUE(n >= 0 && n < kLines) << line;
    ++seen[mark - 'a'][n];
  }
  EXPECT_EQ(lines, 2 * kLines);
  for (int w = 0; w < 2; ++w)
    for (int n = 0; n < kLines; ++n) ASSERT_EQ(seen[w][n], 1) << "writer " << char('a' + w) << " line " << n;
}

TEST_F(LogFile, HeapObjectsThroughTheVirtualDestructor) {
  CLog* log = new CLog;
  ASSERT_EQ(log->Init(name_.c_str(), LOGFLAGS_DEBUG, 0), S_OK);
  EXPECT_EQ(log->Write(LOGFLAGS_DEBUG, nullptr, 0, L"bye"), S_OK);
  delete log;  // closes the file
  EXPECT_TRUE(DeleteFileW(name_.c_str())) << "the file is closed";
}

}  // namespace
