// Path names: splitting, joining, extensions, wildcards, relative bases and
// the system's names, through the module's exports.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx.h"

namespace {

std::wstring Rest(const wchar_t* base, const wchar_t* p) { return p ? std::wstring(p) : L"(null)"; }

TEST(PathParts, FileNameAndExtensionPointers) {
  struct Case {
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* ext;
  } cases[] = {
      {L"C:\\dir\\file.wav", L"file.wav", L".wav"},
      {L"C:file.wav", L"file.wav", L".wav"},
      {L"file", L"file", L""},
      {L"C:\\my.dir\\file", L"file", L".dir\\file"},  // the whole text's last dot
      {L"C:\\dir\\take one.w av", L"take one.w av", L""},
      {L"C:\\dir\\", L"", L""},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rest(c.path, KxGetFileNamePtrW(c.path)), c.name) << c.path;
    EXPECT_EQ(Rest(c.path, KxGetFileNameExtensionPtrW(c.path)), c.ext) << c.path;
  }
  EXPECT_STREQ(KxGetFileNamePtrA("C:\\my.dir\\file.prj"), "file.prj");
  EXPECT_STREQ(KxGetFileNameExtensionPtrA("C:\\my.dir\\file.prj"), ".prj");
  EXPECT_STREQ(KxGetFileNameExtensionPtrA("a.b c"), "");
}

TEST(PathParts, FileNameWithoutPathOrExtension) {
  struct Case {
    const wchar_t* path;
    int size;
    const wchar_t* out;
    const wchar_t* ext;
  } cases[] = {
      {L"C:\\dir\\song.prj", 32, L"song", L".prj"},
      {L"C:\\Projects.2006\\song", 32, L"song", L""},  // the folder's dot is not an extension
      {L"C:\\dir\\song.prj", 3, L"so", L".prj"},
      {L"noext", 32, L"noext", L""},
  };
  for (const auto& c : cases) {
    wchar_t buf[40];
    wmemset(buf, L'#', 40);
    EXPECT_EQ(Rest(c.path, KxGetFileNameWithoutPathOrExtension(c.path, buf, c.size)), c.ext) << c.path;
    EXPECT_STREQ(buf, c.out) << c.path;
    EXPECT_EQ(buf[c.size], L'#');
  }
}

TEST(PathParts, FolderAndRoot) {
  struct Case {
    const wchar_t* path;
    int folderLen;
    const wchar_t* folder;
    int rootLen;
    const wchar_t* root;
  } cases[] = {
      {L"C:\\x", 3, L"C:\\", 3, L"C:\\"},
      {L"C:\\a\\b\\c.txt", 7, L"C:\\a\\b\\", 3, L"C:\\"},
      {L"\\\\srv\\share\\x\\y.txt", 14, L"\\\\srv\\share\\x\\", 12, L"\\\\srv\\share\\"},
      {L"\\\\srv\\share", 6, L"\\\\srv\\", 0, L""},
      {L"c.txt", 0, L"", 0, L""},
      {L"", 0, L"", 0, L""},
  };
  for (const auto& c : cases) {
    wchar_t buf[64];
    EXPECT_EQ(KxGetPathNameFromFilePath(c.path, buf, 64), c.folderLen) << c.path;
    EXPECT_STREQ(buf, c.folder) << c.path;
    EXPECT_EQ(KxGetRootPathFromFilePath(c.path, buf, 64), c.rootLen) << c.path;
    EXPECT_STREQ(buf, c.root) << c.path;
  }
  // Copied only when the size exceeds the length.
  wchar_t small[4] = {L'#', L'#', L'#', L'#'};
  EXPECT_EQ(KxGetPathNameFromFilePath(L"C:\\a\\b", small, 4), 5);
  EXPECT_STREQ(small, L"");
  EXPECT_EQ(KxGetRootPathFromFilePath(L"C:\\a\\b", small, 3), 3);
  EXPECT_EQ(small[0], 0);
}

TEST(PathParts, SlashesAtTheEnd) {
  struct Case {
    const wchar_t* in;
    int size;
    int result;
    const wchar_t* out;
  } add[] = {
      {L"C:", 260, 3, L"C:\\"}, {L"C:", 3, 0, L"C:"}, {L"C:", 4, 3, L"C:\\"},
      {L"C:\\", 4, 3, L"C:\\"}, {L"", 260, 0, L""},
  };
  for (const auto& c : add) {
    wchar_t buf[8];
    wcscpy(buf, c.in);
    EXPECT_EQ(KxAddSlashToPathName(buf, c.size), c.result) << c.in << " size " << c.size;
    EXPECT_STREQ(buf, c.out);
  }
  wchar_t buf[8] = L"C:\\a\\\\";
  EXPECT_EQ(KxRemoveSlashFromPathNameEnd(buf, 8), 5);
  EXPECT_STREQ(buf, L"C:\\a\\");
  wchar_t empty[2] = L"";
  EXPECT_EQ(KxRemoveSlashFromPathNameEnd(empty, 2), 0);
}

TEST(PathParts, AddingAnExtension) {
  struct Case {
    const wchar_t* path;
    int size;
    const wchar_t* ext;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\Projects.2006\\song", 64, L".prj", L"C:\\Projects.2006\\song.prj"},
      {L"C:\\Projects.2006\\song", 64, L"prj", L"C:\\Projects.2006\\song.prj"},
      {L"C:\\d\\song.wav", 64, L".prj", L"C:\\d\\song.prj"},
      {L"C:\\d\\song.PRJ", 64, L".prj", L"C:\\d\\song.PRJ"},  // same, case-insensitively
      {L"C:\\d\\song", 13, L".prj", L"C:\\d\\song.pr"},     // cut to the room left
      {L"C:\\d\\take 1.final mix", 64, L".prj", L"C:\\d\\take 1.final mix.prj"},
  };
  for (const auto& c : cases) {
    wchar_t buf[70];
    wmemset(buf, L'#', 70);
    wcscpy(buf, c.path);
    EXPECT_EQ(KxAddExtensionToPathName(buf, c.size, c.ext), int(wcslen(c.out))) << c.path;
    EXPECT_STREQ(buf, c.out);
    EXPECT_EQ(buf[c.size], L'#');
  }
}

TEST(PathParts, ValidatingFileNames) {
  struct Case {
    const wchar_t* in;
    BOOL fix;
    BOOL result;
    const wchar_t* out;
  } cases[] = {
      {L"a?b", TRUE, FALSE, L"a_b"},   {L"a?b", FALSE, FALSE, L"a?b"}, {L"take 1.wav", TRUE, TRUE, L"take 1.wav"},
      {L"", FALSE, TRUE, L""},         {L"\"*/:<>?\\|", TRUE, FALSE, L"_________"},
  };
  for (const auto& c : cases) {
    wchar_t buf[32];
    wcscpy(buf, c.in);
    EXPECT_EQ(KxValidateFileName(buf, c.fix), c.result) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(PathParts, Wildcards) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    BOOL match;
  } cases[] = {
      {L"*", L"anything.at.all", TRUE}, {L"*.wav", L"x.wav", TRUE}, {L"*.wav", L"x.wa", FALSE},
      {L"a?c", L"abc", TRUE},           {L"a?c", L"abd", FALSE},    {L"abc", L"ABC", FALSE},
      {L"abc*", L"abc", TRUE},          {L"abc.", L"abc", TRUE},    {L"abc", L"abc.", TRUE},
      {L"abc", L"abcd", FALSE},         {L"a*b.wav", L"abcb.wav", FALSE}, {L"t*_1.wav", L"take_1.wav", TRUE},
  };
  for (const auto& c : cases) EXPECT_EQ(KxIsMatchWildCard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(PathParts, RelativeBases) {
  const wchar_t* full = L"D:\\Projects\\Media\\song.wav";
  EXPECT_STREQ(KxGetFileNamePtrRelative(L"Media\\song.wav", full), L"Media\\song.wav");
  EXPECT_STREQ(KxGetFileNamePtrRelative(L"dia\\song.wav", full), L"song.wav") << "whole names only";
  EXPECT_STREQ(KxGetFileNamePtrRelative(L"E:\\Other\\media\\SONG.wav", full), L"Media\\song.wav");
  EXPECT_EQ(KxGetFileNamePtrRelative(full, full), full);

  wchar_t buf[64];
  EXPECT_EQ(KxGetBasePathRelative(L"Media\\song.wav", full, buf, 64), S_OK);
  EXPECT_STREQ(buf, L"D:\\Projects\\");
  wmemset(buf, L'#', 64);
  EXPECT_EQ(KxGetBasePathRelative(L"Media\\song.wav", full, buf, 6), E_FAIL);
  EXPECT_STREQ(buf, L"D:\\Pr") << "cut by the buffer";

  struct Case {
    const wchar_t* path;
    const wchar_t* oldBase;
    const wchar_t* newBase;
    int size;
    HRESULT hr;
    const wchar_t* out;
  } cases[] = {
      {L"D:\\Projects\\Media\\a.wav", L"d:\\projects\\", L"E:\\Backup\\", 64, S_OK, L"E:\\Backup\\Media\\a.wav"},
      {L"D:\\Other\\a.wav", L"D:\\Projects\\", L"E:\\", 64, E_FAIL, L""},
      {L"D:\\Projects\\Media\\a.wav", L"D:\\Projects\\", L"E:\\Backup\\", 10, E_FAIL, L""},
  };
  for (const auto& c : cases) {
    wcscpy(buf, L"old");
    EXPECT_EQ(KxReplaceBasePathRelative(c.path, c.oldBase, c.newBase, buf, c.size), c.hr) << c.path;
    EXPECT_STREQ(buf, c.out);
  }
  // A result beyond the path limit is refused, not cut.
  std::wstring longBase = L"E:\\" + std::wstring(250, L'b') + L"\\";
  wchar_t big[600];
  EXPECT_EQ(KxReplaceBasePathRelative(full, L"D:\\Projects\\", longBase.c_str(), big, 600), E_FAIL);
  EXPECT_STREQ(big, L"");
}

TEST(SystemNames, FullAndLongNames) {
  wchar_t buf[KX_PATH_CHARS];
  LPWSTR part = nullptr;
  DWORD n = KxGetFullPathName(L"C:\\windows\\..\\windows\\system32\\kernel32.dll", KX_PATH_CHARS, buf, &part);
  EXPECT_EQ(n, wcslen(buf));
  EXPECT_EQ(_wcsicmp(buf, L"C:\\windows\\system32\\kernel32.dll"), 0) << buf;
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(_wcsicmp(part, L"kernel32.dll"), 0);

  EXPECT_TRUE(KxQualifyPath(L"C:\\windows\\system32", buf, KX_PATH_CHARS));
  wchar_t small[8];
  wmemset(small, L'#', 8);
  EXPECT_FALSE(KxQualifyPath(L"C:\\windows\\system32", small, 6));
  EXPECT_EQ(small[6], L'#');

  // The source may be the buffer itself; a short name becomes its long form.
  wchar_t shortName[KX_PATH_CHARS];
  ASSERT_GT(GetShortPathNameW(L"C:\\Program Files", shortName, KX_PATH_CHARS), 0u);
  EXPECT_GT(KxGetLongPathName(shortName, shortName, KX_PATH_CHARS), 0u);
  EXPECT_EQ(_wcsicmp(shortName, L"C:\\Program Files"), 0) << shortName;

  // A missing file cannot be converted: the text is copied, cut to the size.
  EXPECT_EQ(KxGetLongPathName(L"C:\\missing\\file.txt", buf, KX_PATH_CHARS), 19u);
  EXPECT_STREQ(buf, L"C:\\missing\\file.txt");
  wmemset(small, L'#', 8);
  EXPECT_GE(KxGetLongPathName(L"C:\\missing\\file.txt", small, 6), 6u);
  EXPECT_STREQ(small, L"C:\\mi");

  EXPECT_GT(KxGetTempPath(KX_PATH_CHARS, buf), 0u);
  EXPECT_EQ(buf[wcslen(buf) - 1], L'\\');
}

// KxQualifyPath reports success only with the whole full long path in the
// buffer; at every buffer size below that it reports failure.
TEST(SystemNames, QualifyingNeverReportsACutPath) {
  wchar_t shortName[KX_PATH_CHARS];
  ASSERT_GT(GetShortPathNameW(L"C:\\Program Files\\Common Files", shortName, KX_PATH_CHARS), 0u);
  const std::wstring deep = L"C:\\" + std::wstring(200, L'd') + L"\\..\\" + std::wstring(150, L'e');
  const std::wstring huge = L"C:\\" + std::wstring(1100, L'h');
  const struct {
    std::wstring name;
    std::wstring full;  // the full long path
  } cases[] = {
      {L"C:\\windows\\system32", L"C:\\windows\\system32"},
      {shortName, L"C:\\Program Files\\Common Files"},
      {L"C:\\windows\\..\\missing\\.\\file.txt", L"C:\\missing\\file.txt"},
      {deep, L"C:\\" + std::wstring(150, L'e')},
      {huge, huge},
  };
  for (const auto& c : cases) {
    const int len = int(c.full.size());
    for (int size : {1, 2, len / 2, len - 1, len, len + 1, len + 2, 2000}) {
      if (size <= 0) continue;
      std::vector<wchar_t> buf(size_t(size) + 1, L'#');
      const BOOL ok = KxQualifyPath(c.name.c_str(), buf.data(), size);
      EXPECT_EQ(buf[size_t(size)], L'#') << "wrote past the size " << size;
      if (ok) {
        EXPECT_EQ(_wcsicmp(buf.data(), c.full.c_str()), 0)
            << "size " << size << " of " << len << ": " << std::wstring(buf.data()).substr(0, 60).c_str();
      } else {
        EXPECT_STREQ(buf.data(), L"") << size;
        EXPECT_TRUE(size <= len || len >= 1024) << "the whole path fits in " << size;
      }
    }
  }
}

TEST(SystemNames, ModuleNameAndFolder) {
  HMODULE m = GetModuleHandleW(L"TarnReWire.dll");
  ASSERT_NE(m, nullptr);
  wchar_t name[KX_PATH_CHARS], folder[KX_PATH_CHARS];
  ASSERT_GT(KxGetModuleFileName(m, name, KX_PATH_CHARS), 0u);
  EXPECT_EQ(_wcsicmp(KxGetFileNamePtrW(name), L"TarnReWire.dll"), 0);
  DWORD n = KxGetModulePath(m, folder, KX_PATH_CHARS);
  EXPECT_EQ(n, DWORD(KxGetFileNamePtrW(name) - name));
  EXPECT_EQ(_wcsnicmp(folder, name, n), 0);
  EXPECT_EQ(folder[n], 0);
  wchar_t tiny[5];
  EXPECT_EQ(KxGetModuleFileName(m, tiny, 5), 0u) << "a cut module name is no name";
  EXPECT_STREQ(tiny, L"");
}

}  // namespace
