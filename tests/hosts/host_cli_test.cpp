// rwmixer.exe and tarn60.exe as command-line tools: their help, the usage
// line and exit status 1 for bad arguments, and failures reported in words
// with their code and the documented exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_run.h"
#include "test_paths.h"

namespace {

// The quotes keep a folder name with spaces together as one program name on the command line.
std::wstring Exe(const wchar_t* name) { return L"\"" + kxtest::OutDir() + L"\\" + name + L"\""; }

// Expect reads only the label, the exit status and the texts. The program and arguments are used
// just by the table test, which builds its command lines from them; the other tests start their
// own.
struct Case {
  const char* what;
  const wchar_t* program;
  const wchar_t* args;
  int exitCode;
  std::vector<const char*> output;  // texts the output must hold
};

// Each text may stand anywhere in the captured output, so the order and the wording between them
// are free. A failure prints the whole output, which is often enough to see the cause.
void Expect(const Case& c, const kxtest::CapturedRun& r) {
  EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.output;
  for (const char* part : c.output) EXPECT_NE(r.output.find(part), std::string::npos) << c.what << ": " << part << "\n" << r.output;
}

TEST(HostCommandLines, HelpUsageAndBadArguments) {
  const Case cases[] = {
      {"mixer -help", L"rwmixer.exe", L"-help", 0, {"usage: rwmixer", "-workstation <opts>", "exit status:", "4  mismatched"}},
      {"mixer -?", L"rwmixer.exe", L"-?", 0, {"usage: rwmixer", "-free"}},
      {"mixer unknown option", L"rwmixer.exe", L"-free -bogus", 1,
       {"rwmixer: unknown option -bogus", "usage: rwmixer [-path <module>]", "rwmixer -help lists the options"}},
      {"mixer value missing", L"rwmixer.exe", L"-rate", 1, {"option -rate needs a value", "usage: rwmixer"}},
      {"mixer bad number", L"rwmixer.exe", L"-frames 9000", 1, {"bad value for -frames: 9000", "usage: rwmixer"}},
      {"mixer not a number", L"rwmixer.exe", L"-seconds ten", 1, {"bad value for -seconds: ten"}},
      {"mixer bad script", L"rwmixer.exe", L"-script warp@3", 1, {"rwmixer: ", "usage: rwmixer"}},
      // Options that exclude each other, or one given twice, are refused
      // whatever their order: none silently wins.
      {"mixer -seconds and -cycles", L"rwmixer.exe", L"-seconds 1 -cycles 5", 1,
       {"rwmixer: options -seconds and -cycles exclude each other", "usage: rwmixer"}},
      {"mixer -cycles and -seconds", L"rwmixer.exe", L"-free -cycles 5 -seconds 1", 1,
       {"rwmixer: options -cycles and -seconds exclude each other"}},
      {"mixer option twice", L"rwmixer.exe", L"-rate 44100 -frames 64 -rate 48000", 1,
       {"rwmixer: option -rate is given twice", "usage: rwmixer"}},
      {"workstation option twice", L"tarn60.exe", L"-REWIREDEVICE -timeout 5 -timeout 6", 1,
       {"tarn60: option -timeout is given twice", "usage: tarn60"}},
      {"workstation -help", L"tarn60.exe", L"-help", 0, {"usage: tarn60 -REWIREDEVICE", "TARN60_OPTIONS", "3  no quit"}},
      {"workstation -?", L"tarn60.exe", L"-REWIREDEVICE -?", 0, {"usage: tarn60"}},
      {"workstation unknown option", L"tarn60.exe", L"-REWIREDEVICE -fast", 1,
       {"tarn60: unknown option -fast", "usage: tarn60", "tarn60 -help lists the options"}},
      {"workstation without -REWIREDEVICE", L"tarn60.exe", L"", 1, {"start with -REWIREDEVICE", "usage: tarn60"}},
      {"workstation bad time-out", L"tarn60.exe", L"-REWIREDEVICE -timeout soon", 1, {"bad value for -timeout: soon"}},
      {"workstation bad script", L"tarn60.exe", L"-REWIREDEVICE -script jump@1", 1, {"tarn60: ", "usage: tarn60"}},
  };
  for (const Case& c : cases) Expect(c, kxtest::RunCaptured(Exe(c.program) + L" " + c.args));
}

TEST(HostCommandLines, WorkstationOptionsFromTheEnvironmentAreCheckedToo) {
  SetEnvironmentVariableW(L"TARN60_OPTIONS", L"-log");
  const kxtest::CapturedRun r = kxtest::RunCaptured(Exe(L"tarn60.exe") + L" -REWIREDEVICE");
  SetEnvironmentVariableW(L"TARN60_OPTIONS", nullptr);
  Expect({"TARN60_OPTIONS", L"tarn60.exe", L"", 1, {"option -log needs a value"}}, r);

  // One option both on the command line and in TARN60_OPTIONS.
  SetEnvironmentVariableW(L"TARN60_OPTIONS", L"-timeout 5");
  const kxtest::CapturedRun twice = kxtest::RunCaptured(Exe(L"tarn60.exe") + L" -REWIREDEVICE -timeout 6");
  SetEnvironmentVariableW(L"TARN60_OPTIONS", nullptr);
  Expect({"TARN60_OPTIONS and the command line", L"tarn60.exe", L"", 1, {"option -timeout is given twice"}}, twice);
}

// A module that cannot be loaded is named, with the reason and both codes.
TEST(HostCommandLines, FailuresAreReportedInWordsWithTheirCode) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring missing = std::wstring(temp) + L"kxtest_no_such_module.dll";
  const std::string missingA(missing.begin(), missing.end());
  Expect({"mixer, module missing", L"rwmixer.exe", L"", 2,
          {"rwmixer: cannot load the device module", missingA.c_str(), "ReWire code 9", "system error 126"}},
         kxtest::RunCaptured(Exe(L"rwmixer.exe") + L" -path \"" + missing + L"\""));

  // Not a device module: the system's own library has no device entry points.
  Expect({"mixer, not a device", L"rwmixer.exe", L"", 2,
          {"cannot load the device module", "lacks a device entry point", "ReWire code 101", "system error 127"}},
         kxtest::RunCaptured(Exe(L"rwmixer.exe") + L" -path \"" + kxtest::OutDir() + L"\\ReWire.dll\""));

  // A path that is there but is no module is not "not found", and the
  // system's text names it (its insert filled).
  const std::wstring text = std::wstring(temp) + L"kxtest_not_a_module.txt";
  const std::string textA(text.begin(), text.end());
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, "plain text, no module\n", 22, &written, nullptr);
  CloseHandle(file);
  const kxtest::CapturedRun notModule = kxtest::RunCaptured(Exe(L"rwmixer.exe") + L" -path \"" + text + L"\"");
  DeleteFileW(text.c_str());
  Expect({"mixer, a file that is no module", L"rwmixer.exe", L"", 2,
          {"cannot load the device module", "the file is not a loadable 32-bit module", "ReWire code 9"}},
         notModule);
  EXPECT_EQ(std::string::npos, notModule.output.find("not found")) << notModule.output;
  EXPECT_EQ(std::string::npos, notModule.output.find("%1")) << notModule.output;
  EXPECT_NE(std::string::npos, notModule.output.find(textA + " (ReWire code")) << notModule.output;

  const std::wstring tempFolder(temp, wcslen(temp) - 1);  // without its last backslash
  const kxtest::CapturedRun folderPath = kxtest::RunCaptured(Exe(L"rwmixer.exe") + L" -path \"" + tempFolder + L"\"");
  Expect({"mixer, a folder as the module", L"rwmixer.exe", L"", 2,
          {"cannot load the device module", "the path is a folder, not a module"}},
         folderPath);
  EXPECT_EQ(std::string::npos, folderPath.output.find("%1")) << folderPath.output;

  // A workstation without its driver folder beside it.
  const std::wstring folder = std::wstring(temp) + L"kxtest_lone_workstation";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring lone = folder + L"\\tarn60.exe";
  ASSERT_TRUE(CopyFileW((kxtest::OutDir() + L"\\tarn60.exe").c_str(), lone.c_str(), FALSE));
  const kxtest::CapturedRun r = kxtest::RunCaptured(L"\"" + lone + L"\" -REWIREDEVICE");
  DeleteFileW(lone.c_str());
  RemoveDirectoryW(folder.c_str());
  Expect({"workstation, driver missing", L"tarn60.exe", L"", 2,
          {"tarn60: cannot load the driver", "Audio Hardware Drivers\\TarnReWire.dll", "system error 126"}},
         r);
}

// A WAV file that cannot be written fails the run with status 4, before it
// starts: a missing folder, and a folder as the file.
TEST(HostCommandLines, AWavFileThatCannotBeWrittenFailsTheRun) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring tempFolder(temp, wcslen(temp) - 1);
  const struct {
    const char* what;
    std::wstring wav;
    const char* reason;
  } cases[] = {
      {"missing folder", L"Z:\\nonexistent\\dir\\x.wav", "Path not found"},
      {"a folder", tempFolder, "system error"},
  };
  for (const auto& c : cases) {
    const kxtest::CapturedRun r = kxtest::RunCaptured(Exe(L"rwmixer.exe") + L" -path \"" + kxtest::ModulePath() +
                                                      L"\" -free -cycles 10 -wav \"" + c.wav + L"\"");
    Expect({c.what, L"rwmixer.exe", L"", 4, {"rwmixer: cannot write", c.reason}}, r);
    EXPECT_EQ(std::string::npos, r.output.find("every sample verified")) << c.what << "\n" << r.output;
  }
}

}  // namespace
