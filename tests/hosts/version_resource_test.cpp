// The version resources of the module and both hosts, read back as a user's
// tools read them (GetFileVersionInfo, VerQueryValue), and the hosts'
// -version: the project's version with the build number, the commit, the
// copyright, all from the build's identity.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_identity.h"
#include "captured_run.h"
#include "test_paths.h"

namespace {

// Holds one file's raw version block. Read has to succeed before Fixed or String is called, and
// the pointer Fixed returns points into data, so it is good only until the next Read or the end of
// this object.
struct VersionInfo {
  std::vector<char> data;
  bool Read(const std::wstring& file) {
    DWORD ignored = 0;
    // A size of 0 means the file could not be read or carries no version resource; data then stays
    // as it was.
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return false;
    data.assign(size, 0);
    return GetFileVersionInfoW(file.c_str(), 0, size, data.data()) != 0;
  }
  const VS_FIXEDFILEINFO* Fixed() {
    void* p = nullptr;
    UINT n = 0;
    // The root block is the fixed binary part. n is its length in bytes, checked so that a short
    // or absent block gives null instead of a partial structure.
    return VerQueryValueW(data.data(), L"\\", &p, &n) && n >= sizeof(VS_FIXEDFILEINFO)
               ? static_cast<const VS_FIXEDFILEINFO*>(p) : nullptr;
  }
  std::string String(const wchar_t* name) {
    void* p = nullptr;
    UINT n = 0;
    // The key is language 0409 (US English) with code page 04B0 (1200, Unicode). Strings stored
    // under another pair come back as "(missing)".
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(data.data(), path.c_str(), &p, &n) || !p) return "(missing)";
    const std::wstring w(static_cast<const wchar_t*>(p));
    // Each wide character is narrowed to one char, which keeps plain ASCII text intact and nothing
    // beyond it.
    return std::string(w.begin(), w.end());
  }
};

TEST(VersionResources, CarryTheVersionTheCommitAndTheBuildNumber) {
  const struct {
    std::wstring file;
    DWORD type;
    const char* originalName;
  } files[] = {
      {kxtest::ModulePath(), VFT_DLL, "TarnReWire.dll"},
      {kxtest::OutDir() + L"\\rwmixer.exe", VFT_APP, "rwmixer.exe"},
      {kxtest::OutDir() + L"\\tarn60.exe", VFT_APP, "tarn60.exe"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.originalName);
    VersionInfo v;
    ASSERT_TRUE(v.Read(f.file));
    const VS_FIXEDFILEINFO* fixed = v.Fixed();
    ASSERT_NE(nullptr, fixed);
    // MAKELONG takes the low word first. Version 6.1.2 with build 345 would read 0x00060001 here
    // and 0x00020159 in the lower half, so each part has 16 bits.
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(KX_VERSION_MINOR, KX_VERSION_MAJOR)), fixed->dwFileVersionMS);
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(KX_BUILD_NUMBER, KX_VERSION_PATCH)), fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(f.type, fixed->dwFileType);
    EXPECT_EQ(KX_VERSION_DOTTED, v.String(L"FileVersion"));
    EXPECT_EQ(KX_VERSION_TEXT, v.String(L"ProductVersion"));
    EXPECT_EQ(KX_BUILD_COMMIT, v.String(L"Commit"));
    EXPECT_EQ(f.originalName, v.String(L"OriginalFilename"));
    EXPECT_EQ("Halvard Media Software", v.String(L"CompanyName"));
    // Position 0 means the text begins with the notice; a missing string gives npos and fails.
    EXPECT_EQ(0u, v.String(L"LegalCopyright").find("Copyright (C) ")) << v.String(L"LegalCopyright");
    EXPECT_NE(std::string::npos, v.String(L"LegalCopyright").find("Halvard Media Software"));
  }
  // The version names the commit the tree was built from: a build from a
  // checkout knows it.
  if (GetFileAttributesW((kxtest::SourceDir() + L"\\.git").c_str()) != INVALID_FILE_ATTRIBUTES) {
    EXPECT_STRNE("unknown", KX_BUILD_COMMIT);
  }
}

TEST(VersionResources, BothHostsPrintTheirVersion) {
  for (const char* host : {"rwmixer", "tarn60"}) {
    const std::string name(host);
    const std::wstring exe = kxtest::OutDir() + L"\\" + std::wstring(name.begin(), name.end()) + L".exe";
    for (const wchar_t* option : {L"-version", L"--version"}) {
      // The quotes keep a path with spaces together as one argument.
      const kxtest::CapturedRun r = kxtest::RunCaptured(L"\"" + exe + L"\" " + option);
      EXPECT_EQ(0, r.exitCode) << host;
      EXPECT_EQ(name + " " KX_VERSION_TEXT "\r\n", r.output) << host;  // a text-mode line
    }
  }
}

}  // namespace
