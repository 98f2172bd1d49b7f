// The module's image as the system sees it: what it imports and exports.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

// Checks the built DLL twice over: three tests parse its raw bytes from disk, and the last has the
// Windows loader map it. The bytes go from the read helper into PeFile, which leaves its header
// pointer null when they are no PE image. That is why the parsing tests assert nt() before they
// touch a directory or resolve an RVA. The export names are compared with those parsed from the
// .def file, and the same parsed set drives the GetProcAddress checks.
std::vector<unsigned char> ReadFile(const std::wstring& path) {
  std::vector<unsigned char> bytes;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  DWORD size = GetFileSize(f, nullptr), got = 0;
  bytes.resize(size);
  // The leading :: picks the Win32 function over this namespace's function of the same name. A
  // short read counts as a failure, so callers get the whole file or an empty vector.
  if (!::ReadFile(f, bytes.data(), size, &got, nullptr) || got != size) bytes.clear();
  CloseHandle(f);
  return bytes;
}

// A PE file read from disk, with RVAs resolved through its section table.
class PeFile {
 public:
  // nt_ stays null when the data is too short or a signature does not match.
  explicit PeFile(std::vector<unsigned char> bytes) : b_(std::move(bytes)) {
    if (b_.size() < sizeof(IMAGE_DOS_HEADER)) return;
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(b_.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > b_.size()) return;
    nt_ = reinterpret_cast<const IMAGE_NT_HEADERS32*>(b_.data() + dos->e_lfanew);
    if (nt_->Signature != IMAGE_NT_SIGNATURE) nt_ = nullptr;
  }
  const IMAGE_NT_HEADERS32* nt() const { return nt_; }
  // Turns an RVA into a pointer into the file's bytes, and needs a non-null nt(). With a section
  // at RVA 0x1000 whose raw data starts at 0x400, RVA 0x1234 gives file offset 0x634. The result
  // is null when no section covers the RVA or the offset lies past the end of the file.
  const unsigned char* At(DWORD rva) const {
    auto sec = IMAGE_FIRST_SECTION(nt_);
    for (int i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++sec) {
      // Either size can be the larger: raw data is padded to the file alignment, while a section
      // with zero-filled data takes more room in memory than on disk.
      DWORD size = std::max(sec->Misc.VirtualSize, sec->SizeOfRawData);
      if (rva >= sec->VirtualAddress && rva < sec->VirtualAddress + size) {
        size_t off = rva - sec->VirtualAddress + sec->PointerToRawData;
        return off < b_.size() ? b_.data() + off : nullptr;
      }
    }
    return nullptr;
  }
  const IMAGE_DATA_DIRECTORY& Dir(int i) const { return nt_->OptionalHeader.DataDirectory[i]; }

 private:
  std::vector<unsigned char> b_;
  // Points into b_, so it is valid only while that buffer stays in place.
  const IMAGE_NT_HEADERS32* nt_ = nullptr;
};

std::string Lower(std::string s) {
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Names listed after EXPORTS in the module's .def file.
std::set<std::string> DefNames() {
  std::set<std::string> names;
  std::wstring wpath = kxtest::SourceDir() + L"\\kaudio\\audiodrvs\\ReWire\\TarnReWire.def";
  auto bytes = ReadFile(wpath);
  std::string text(bytes.begin(), bytes.end());
  bool in_exports = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline is still parsed; pos then passes the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    auto semi = line.find(';');
    // The comment goes before the blank test, so a line holding only a comment is skipped like an
    // empty one.
    if (semi != std::string::npos) line.erase(semi);
    auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    line.erase(0, first);
    if (line.rfind("EXPORTS", 0) == 0) { in_exports = true; continue; }
    if (!in_exports) continue;
    // A line such as "Foo=Bar @1" yields "Foo". Without a stop character the whole line is the
    // name.
    auto stop = line.find_first_of(" \t\r=");
    names.insert(line.substr(0, stop));
  }
  return names;
}

// Entries must be lower case, because import names pass through Lower before the lookup.
const std::set<std::string> kSystemDlls = {
    "kernel32.dll", "user32.dll",   "gdi32.dll",  "advapi32.dll", "ole32.dll",   "oleaut32.dll",
    "shell32.dll",  "comctl32.dll", "comdlg32.dll", "winmm.dll",  "version.dll", "msvcrt.dll",
    "shlwapi.dll",  "ntdll.dll",    "imm32.dll",  "uxtheme.dll"};

TEST(ModuleImage, IsPe32ForI386) {
  PeFile pe(ReadFile(kxtest::ModulePath()));
  ASSERT_NE(pe.nt(), nullptr) << "no PE image at the install path";
  // Machine and Magic lie at the same offsets in 32-bit and 64-bit headers, so a 64-bit image
  // fails here cleanly instead of being misread.
  EXPECT_EQ(pe.nt()->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(pe.nt()->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  EXPECT_TRUE(pe.nt()->FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST(ModuleImage, ImportsOnlySystemDlls) {
  PeFile pe(ReadFile(kxtest::ModulePath()));
  ASSERT_NE(pe.nt(), nullptr);
  const auto& dir = pe.Dir(IMAGE_DIRECTORY_ENTRY_IMPORT);
  ASSERT_NE(dir.VirtualAddress, 0u);
  auto desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pe.At(dir.VirtualAddress));
  ASSERT_NE(desc, nullptr);
  int count = 0;
  // The descriptor array has no stored length; an entry with a zero Name ends it.
  for (; desc->Name != 0; ++desc, ++count) {
    auto name = reinterpret_cast<const char*>(pe.At(desc->Name));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(kSystemDlls.count(Lower(name))) << "imports a non-system DLL: " << name;
  }
  EXPECT_GT(count, 0);
}

TEST(ModuleImage, ExportsExactlyTheDefNames) {
  PeFile pe(ReadFile(kxtest::ModulePath()));
  ASSERT_NE(pe.nt(), nullptr);
  std::set<std::string> exported;
  const auto& dir = pe.Dir(IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (dir.VirtualAddress != 0) {
    auto exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(pe.At(dir.VirtualAddress));
    ASSERT_NE(exp, nullptr);
    auto names = reinterpret_cast<const DWORD*>(pe.At(exp->AddressOfNames));
    // AddressOfNames leads to an array of RVAs, so each name takes a second lookup. Functions
    // exported by ordinal alone do not appear in it.
    for (DWORD i = 0; i < exp->NumberOfNames; ++i) exported.insert(reinterpret_cast<const char*>(pe.At(names[i])));
  }
  std::set<std::string> listed = DefNames();
  for (auto& n : listed) EXPECT_TRUE(exported.count(n)) << "listed but not exported: " << n;
  for (auto& n : exported) EXPECT_TRUE(listed.count(n)) << "exported but not listed: " << n;
  // No stdcall decoration (Name@N) leaks out; the platform compiler's C++
  // names ("?..."), which carry '@' by their own rules, are meant.
  for (auto& n : exported)
    if (n[0] != '?') EXPECT_EQ(n.find('@'), std::string::npos) << "decorated export: " << n;
}

TEST(ModuleImage, LoadsFromItsInstallFolderAndResolvesEveryListedName) {
  // Unlike the parsing tests, this needs a 32-bit test process, and it also fails when a
  // dependency cannot be loaded.
  HMODULE m = LoadLibraryW(kxtest::ModulePath().c_str());
  ASSERT_NE(m, nullptr) << "error " << GetLastError();
  for (auto& n : DefNames()) EXPECT_NE(GetProcAddress(m, n.c_str()), nullptr) << n;
  FreeLibrary(m);
}

}  // namespace
