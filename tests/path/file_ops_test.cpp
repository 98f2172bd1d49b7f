// Files and folders in a temporary tree, through the module's exports.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx.h"
#include "test_paths.h"

namespace {

// Runs the file and folder functions on real files and checks the outcome with plain Windows
// calls. TempTree builds a fresh folder per test, while LinkTree and ScratchDrive use folders
// named by environment variables, which must be set before the run. The fixtures share WriteBytes,
// which replaces an existing file with n bytes of 'x', and Exists. An ASSERT that fails inside
// WriteBytes leaves only that helper and not the calling test, which goes on. The deletion
// functions are tested here and also do the cleaning up between tests.
void WriteBytes(const std::wstring& path, size_t n) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path.c_str();
  std::vector<char> data(n, 'x');
  DWORD done = 0;
  if (n) WriteFile(f, data.data(), DWORD(n), &done, nullptr);
  CloseHandle(f);
}

// True for files and folders alike. It asks for the attributes without opening the file, so a file
// locked by another handle counts too.
bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    // GetTempPathW ends its result with a backslash, so the name can be appended directly. The
    // process id keeps runs that go on at the same time apart.
    root_ = std::wstring(tmp) + L"kxfiles" + std::to_wstring(GetCurrentProcessId());
    // Removes what an interrupted run with the same process id left behind. CreateDirectoryW below
    // fails if the folder is still there.
    Clean();
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
  }
  void TearDown() override { Clean(); }
  void Clean() {
    if (Exists(root_)) KxDeleteDirectoryTree(root_.c_str(), TRUE);
  }
  // The returned string is a temporary that lives to the end of the full expression, so
  // P(...).c_str() is valid as a call argument but must not be kept in a pointer.
  std::wstring P(const wchar_t* rel) const { return root_ + L"\\" + rel; }
  std::wstring root_;
};

TEST_F(TempTree, CreatesEveryMissingFolderAlongThePath) {
  EXPECT_TRUE(KxCreateDirectory(P(L"a\\b\\c").c_str(), nullptr));
  EXPECT_TRUE(Exists(P(L"a\\b\\c")));
  EXPECT_TRUE(KxCreateDirectory(P(L"a\\b\\c\\").c_str(), nullptr)) << "all exist";
  WriteBytes(P(L"a\\file"), 1);
  EXPECT_FALSE(KxCreateDirectory(P(L"a\\file\\sub").c_str(), nullptr)) << "a file is in the way";
  // Relies on the machine having no drive Q:, as the disk space test below does.
  EXPECT_FALSE(KxCreateDirectory(L"Q:\\nothing\\here", nullptr)) << "root is no existing folder";
  EXPECT_FALSE(KxCreateDirectory(L"", nullptr));
  // 300 characters are more than a single path component may have, and more than MAX_PATH in
  // total.
  std::wstring tooLong = root_ + L"\\" + std::wstring(300, L'd');
  EXPECT_FALSE(KxCreateDirectory(tooLong.c_str(), nullptr));
}

TEST_F(TempTree, EmptyWritableExistingAndSizes) {
  EXPECT_TRUE(KxIsDirectoryEmpty(root_.c_str()));
  EXPECT_TRUE(KxIsDirectoryWritable(root_.c_str()));
  EXPECT_TRUE(KxIsDirectoryEmpty(root_.c_str())) << "the probe file is gone again";
  EXPECT_FALSE(KxIsDirectoryWritable(P(L"missing").c_str()));
  // The path has 273 characters, over the limit of 260. A folder that cannot be examined must not
  // be reported as empty.
  EXPECT_FALSE(KxIsDirectoryEmpty((L"C:\\" + std::wstring(270, L'x')).c_str()));

  WriteBytes(P(L"one.bin"), 1000);
  KxCreateDirectory(P(L"sub\\deeper").c_str(), nullptr);
  WriteBytes(P(L"sub\\two.bin"), 234);
  WriteBytes(P(L"sub\\deeper\\three.bin"), 4096);
  EXPECT_FALSE(KxIsDirectoryEmpty(root_.c_str()));
  EXPECT_TRUE(KxDoesFileExist(P(L"one.bin").c_str()));
  EXPECT_FALSE(KxDoesFileExist(P(L"none.bin").c_str()));
  EXPECT_FALSE(KxDoesFileExist(P(L"sub").c_str())) << "a folder is no file";

  ULARGE_INTEGER size;
  EXPECT_EQ(KxGetFileSizeByName(P(L"sub\\two.bin").c_str(), &size), S_OK);
  EXPECT_EQ(size.QuadPart, 234u);
  EXPECT_EQ(KxGetFileSizeByName(P(L"none.bin").c_str(), &size), KX_E_FILE_OPEN);
  // The 234 from the call before is gone: a failed query resets the size, so no stale value is
  // left.
  EXPECT_EQ(size.QuadPart, 0u);
  EXPECT_EQ(KxGetDirectorySize(root_.c_str(), &size), S_OK);
  // 5330 bytes, from files at three levels of the tree.
  EXPECT_EQ(size.QuadPart, 1000u + 234u + 4096u);
  EXPECT_EQ(KxGetDirectorySize(root_.c_str(), nullptr), E_INVALIDARG);
  // Failure codes of type HRESULT are negative, so this accepts any of them.
  EXPECT_LT(KxGetDirectorySize(P(L"missing").c_str(), &size), 0);

  // A file locked by another opener still exists.
  HANDLE locked = CreateFileW(P(L"one.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(KxDoesFileExist(P(L"one.bin").c_str()));
  // The handle above was opened with share mode 0, which denies other openers access to the file.
  // Once it is closed the same folder can be moved.
  EXPECT_EQ(KxCanMoveFolder(root_.c_str()), KX_E_FILES_IN_USE);
  CloseHandle(locked);
  EXPECT_EQ(KxCanMoveFolder(root_.c_str()), S_OK);
}

TEST_F(TempTree, DatesOfFilesAndNow) {
  WriteBytes(P(L"dated"), 1);
  FILETIME ft;
  // The third member is the day of the week, which SystemTimeToFileTime ignores. The time is 17
  // May 2006, 09:03:08.
  SYSTEMTIME st = {2006, 5, 0, 17, 9, 3, 8, 0};
  SystemTimeToFileTime(&st, &ft);
  HANDLE f = CreateFileW(P(L"dated").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Only the last-write time is set; the null arguments leave the creation and access times as
  // they are.
  ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &ft));
  CloseHandle(f);
  const DWORD utc = KxDosGetDateTimeUTC(P(L"dated").c_str());
  // A DOS date holds the years since 1980, then four bits of month and five of day: 26, 5 and 17
  // give 0x34B1.
  EXPECT_EQ(utc >> 16, DWORD(((2006 - 1980) << 9) | (5 << 5) | 17));
  // DOS time counts seconds in steps of two, so 8 is stored as 4, and 09:03:08 gives 0x4864. An
  // odd second would not survive the conversion.
  EXPECT_EQ(utc & 0xFFFF, DWORD((9 << 11) | (3 << 5) | (8 / 2)));
  FILETIME local;
  // The expected local value is built with the same system conversions instead of a fixed number,
  // so the test holds in any time zone.
  FileTimeToLocalFileTime(&ft, &local);
  WORD d = 0, t = 0;
  FileTimeToDosDateTime(&local, &d, &t);
  EXPECT_EQ(KxDosGetDateTime(P(L"dated").c_str()), (DWORD(d) << 16) | t);
  EXPECT_EQ(KxDosGetDateTime(P(L"missing").c_str()), 0u);

  DWORD packed[2] = {0, 0};
  SYSTEMTIME before;
  GetLocalTime(&before);
  DWORD hundredths = KxGetDateTime(packed);
  // The first value has the year in its low word and the month in the byte above. Only these two
  // are compared with the clock read before the call, because finer parts can change between the
  // two readings. The rest is checked by range.
  EXPECT_EQ(packed[0] & 0xFFFF, before.wYear);
  EXPECT_EQ((packed[0] >> 16) & 0xFF, before.wMonth);
  EXPECT_EQ(packed[1] & 0xFF, hundredths);
  EXPECT_LT(hundredths, 100u);
  EXPECT_LT(packed[1] >> 24, 24u);
}

TEST_F(TempTree, DeletesMatchingFilesAndTrees) {
  KxCreateDirectory(P(L"s\\t").c_str(), nullptr);
  for (const wchar_t* f : {L"a.tmp", L"b.wav", L"s\\c.tmp", L"s\\t\\d.tmp", L"s\\t\\e.wav"}) WriteBytes(P(f), 1);
  SetFileAttributesW(P(L"s\\c.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
  // Without recursion only the top folder is searched, so c.tmp in the subfolder stays until the
  // recursive call below.
  EXPECT_TRUE(KxDeleteFiles(root_.c_str(), L"*.tmp", FALSE));
  EXPECT_FALSE(Exists(P(L"a.tmp")));
  EXPECT_TRUE(Exists(P(L"s\\c.tmp")));
  EXPECT_TRUE(KxDeleteFiles(root_.c_str(), L"*.tmp", TRUE));
  EXPECT_FALSE(Exists(P(L"s\\c.tmp"))) << "read-only cleared first";
  EXPECT_FALSE(Exists(P(L"s\\t\\d.tmp")));
  EXPECT_TRUE(Exists(P(L"s\\t\\e.wav")));
  EXPECT_TRUE(Exists(P(L"b.wav")));

  SetFileAttributesW(P(L"s\\t\\e.wav").c_str(), FILE_ATTRIBUTE_READONLY);
  // FALSE empties the folder but keeps it, and TRUE below removes the folder as well. The
  // read-only file inside does not stop it.
  EXPECT_TRUE(KxDeleteDirectoryTree(P(L"s").c_str(), FALSE));
  EXPECT_TRUE(Exists(P(L"s")));
  EXPECT_TRUE(KxIsDirectoryEmpty(P(L"s").c_str()));
  EXPECT_TRUE(KxDeleteDirectoryTree(P(L"s\\").c_str(), TRUE));
  EXPECT_FALSE(Exists(P(L"s")));
  EXPECT_TRUE(Exists(P(L"b.wav")));
}

TEST(TreeDeletion, RefusesEmptyPathsAndBareRoots) {
  // Drive roots and the roots of network shares, with and without trailing backslashes. Each must
  // be refused by deletion, and also as the source of a move, since a move takes files away from
  // its source.
  for (const wchar_t* p : {L"", L"C:\\", L"C:", L"\\", L"\\\\", L"C:\\\\", L"\\\\srv\\share\\", L"\\\\srv\\share"}) {
    EXPECT_FALSE(KxDeleteDirectoryTree(p, FALSE)) << p;
    EXPECT_FALSE(KxDeleteDirectoryTree(p, TRUE)) << p;
    EXPECT_FALSE(KxDeleteFiles(p, L"*", TRUE)) << p;
    // Starts at a value that is not zero, so the 0 checked below shows that the count is written
    // even when the call is refused.
    DWORD moved = 7;
    EXPECT_EQ(KxMoveFolder(L"C:\\kx_nowhere", p, &moved, nullptr, nullptr), E_INVALIDARG) << p;
    EXPECT_EQ(moved, 0u);
  }
  EXPECT_FALSE(KxDeleteDirectoryTree(nullptr, TRUE));
  EXPECT_TRUE(GetFileAttributesW(L"C:\\windows") != INVALID_FILE_ATTRIBUTES);
}

TEST_F(TempTree, UniqueFilesAndFolders) {
  const std::wstring prefix = P(L"tmp");
  WriteBytes(P(L"tmp1.wav"), 1);
  WriteBytes(P(L"tmp2.wav"), 1);
  wchar_t name[KX_PATH_CHARS];
  // The name is the prefix, the optional middle part, a number and the extension, with the first
  // number that is free. tmp1 and tmp2 exist, so it is 3. The file is created as well, which is
  // why the later call without a middle part gets 4.
  EXPECT_EQ(KxCreateTempFileAndNameEx(prefix.c_str(), nullptr, L".wav", nullptr, name, KX_PATH_CHARS), S_OK);
  EXPECT_EQ(std::wstring(name), P(L"tmp3.wav"));
  EXPECT_TRUE(Exists(name));
  EXPECT_EQ(KxCreateTempFileAndNameEx(prefix.c_str(), L"_take", L".wav", L"%03d", name, KX_PATH_CHARS), S_OK);
  EXPECT_EQ(std::wstring(name), P(L"tmp_take001.wav"));
  EXPECT_EQ(KxCreateTempFileAndName(prefix.c_str(), L".wav", name, KX_PATH_CHARS), S_OK);
  EXPECT_EQ(std::wstring(name), P(L"tmp4.wav"));

  wcscpy(name, L"old");
  // The next name would be the prefix with "5.wav", five characters more, and the terminator needs
  // one further place. The buffer size given is one short.
  EXPECT_EQ(KxCreateTempFileAndNameEx(prefix.c_str(), nullptr, L".wav", nullptr, name, int(prefix.size()) + 5),
            E_INVALIDARG) << "does not fit the buffer";
  EXPECT_STREQ(name, L"");
  EXPECT_EQ(KxCreateTempFileAndNameEx(nullptr, nullptr, nullptr, nullptr, name, KX_PATH_CHARS), E_INVALIDARG);
  // The number format needs exactly one integer directive. Text without one would give the same
  // name at each try, and "%s" or "%n" would treat the number as a pointer.
  for (const wchar_t* fmt : {L"%s", L"%d%d", L"none", L"%n"})
    EXPECT_EQ(KxCreateTempFileAndNameEx(prefix.c_str(), nullptr, L".x", fmt, name, KX_PATH_CHARS), E_INVALIDARG)
        << fmt;
  EXPECT_LT(KxCreateTempFileAndNameEx(P(L"missing\\tmp").c_str(), nullptr, L".wav", nullptr, name, KX_PATH_CHARS),
            0);
  EXPECT_STREQ(name, L"");

  CreateDirectoryW(P(L"New").c_str(), nullptr);
  CreateDirectoryW(P(L"New1").c_str(), nullptr);
  // The plain name is used if it is free, as with Fresh below. New and New1 are taken here, so the
  // answer is New2.
  EXPECT_EQ(KxGetUniqueSubFolder(root_.c_str(), L"New", name, KX_PATH_CHARS), S_OK);
  EXPECT_EQ(std::wstring(name), P(L"New2"));
  EXPECT_EQ(KxGetUniqueSubFolder(root_.c_str(), L"Fresh", name, KX_PATH_CHARS), S_OK);
  EXPECT_EQ(std::wstring(name), P(L"Fresh"));
  EXPECT_EQ(KxGetUniqueSubFolder(root_.c_str(), L"New", name, 100), E_INVALIDARG);
}

TEST_F(TempTree, MovingAFolderOnOneVolume) {
  KxCreateDirectory(P(L"src\\sub").c_str(), nullptr);
  WriteBytes(P(L"src\\a.wav"), 10);
  WriteBytes(P(L"src\\sub\\b.wav"), 20);
  // KxMoveFolder takes the destination first and the source second.
  DWORD moved = 99;
  EXPECT_EQ(KxMoveFolder(P(L"src\\sub\\inner").c_str(), P(L"src").c_str(), &moved, nullptr, nullptr),
            KX_E_DEST_UNDER_SOURCE);
  // Letter case and a trailing backslash do not make it another folder. Moving a folder onto
  // itself succeeds, counts nothing and leaves the files in place.
  EXPECT_EQ(KxMoveFolder(P(L"SRC\\").c_str(), P(L"src").c_str(), &moved, nullptr, nullptr), S_OK) << "same folder";
  EXPECT_EQ(moved, 0u);
  EXPECT_TRUE(Exists(P(L"src\\a.wav")));

  // A sibling whose name starts with the source's is not inside it.
  EXPECT_EQ(KxMoveFolder(P(L"src2").c_str(), P(L"src").c_str(), &moved, nullptr, nullptr), S_OK);
  // The count covers files and not folders: a.wav and sub\b.wav.
  EXPECT_EQ(moved, 2u);
  EXPECT_TRUE(Exists(P(L"src2\\a.wav")));
  EXPECT_TRUE(Exists(P(L"src2\\sub\\b.wav")));
  EXPECT_FALSE(Exists(P(L"src\\a.wav")));
  EXPECT_FALSE(Exists(P(L"src\\sub")));

  // Moving back up: the source lies inside the destination, which is allowed.
  KxCreateDirectory(P(L"outer\\inner").c_str(), nullptr);
  WriteBytes(P(L"outer\\inner\\c.wav"), 1);
  // The contents of the inner folder move up one level, so outer\inner\c.wav becomes outer\c.wav.
  EXPECT_EQ(KxMoveFolder(P(L"outer").c_str(), P(L"outer\\inner").c_str(), &moved, nullptr, nullptr), S_OK);
  EXPECT_EQ(moved, 1u);
  EXPECT_TRUE(Exists(P(L"outer\\c.wav")));
}

// C: and Z: have different roots, so a move between them copies, reports
// progress and removes the source afterwards.
struct Progress {
  std::vector<int> percents;
  std::vector<std::wstring> names;
  // Returned from the second call on. A value of -1 cancels the move, and 0 lets it go on.
  LONG answer = 0;
  // Static, so that it fits a plain callback pointer; the object arrives through data.
  static LONG CALLBACK Call(void* data, int percent, LPCWSTR name) {
    auto* p = static_cast<Progress*>(data);
    p->percents.push_back(percent);
    p->names.push_back(name ? name : L"(none)");
    // The first call comes before any file and lets the move go on, so a cancelling test stops it
    // at the second call, when copying has begun.
    return p->names.size() > 1 ? p->answer : 0;
  }
};

TEST_F(TempTree, MovingAFolderAcrossVolumesCopiesWithProgress) {
  KxCreateDirectory(P(L"src\\sub").c_str(), nullptr);
  WriteBytes(P(L"src\\a.wav"), 300);
  WriteBytes(P(L"src\\sub\\b.wav"), 100);
  const std::wstring dest = kxtest::BuildDir() + L"\\tests\\files\\moved" + std::to_wstring(GetCurrentProcessId());
  // The test only means something if the two folders are on different drives, so it stops here if
  // the build folder is not on Z:.
  ASSERT_EQ(towupper(dest[0]), L'Z');
  KxDeleteDirectoryTree(dest.c_str(), TRUE);

  Progress cancel;
  cancel.answer = -1;
  DWORD moved = 9;
  EXPECT_EQ(KxMoveFolder(dest.c_str(), P(L"src").c_str(), &moved, Progress::Call, &cancel), KX_E_CANCELLED);
  EXPECT_EQ(moved, 0u);
  EXPECT_TRUE(Exists(P(L"src\\a.wav"))) << "the source stays when cancelled";
  // Clears away what the cancelled copy may have left, so the second move starts without a
  // destination.
  KxDeleteDirectoryTree(dest.c_str(), TRUE);

  Progress progress;
  ASSERT_EQ(KxMoveFolder(dest.c_str(), P(L"src").c_str(), &moved, Progress::Call, &progress), S_OK);
  EXPECT_EQ(moved, 2u);
  // One call at the start without a name, then one for each of the two files.
  ASSERT_EQ(progress.percents.size(), 3u);
  EXPECT_EQ(progress.percents[0], 0);
  EXPECT_EQ(progress.names[0], L"(none)");
  EXPECT_EQ(progress.percents[2], 100);
  // Progress goes by bytes and not by files. Of 400 bytes, a.wav has 300 and b.wav 100, so the
  // middle call reports 75 or 25, depending on which file is copied first.
  EXPECT_TRUE(progress.percents[1] == 75 || progress.percents[1] == 25) << progress.percents[1];
  EXPECT_TRUE(Exists(dest + L"\\a.wav"));
  EXPECT_TRUE(Exists(dest + L"\\sub\\b.wav"));
  EXPECT_FALSE(Exists(P(L"src"))) << "the source tree is removed after the copy";
  EXPECT_TRUE(KxDeleteDirectoryTree(dest.c_str(), TRUE));
}

TEST(DiskSpace, FreeAndTotalSpace) {
  DWORD freeBytes = KxGetDiskFreeSpace(L"C:\\", 1024 * 1024);
  DWORD total = KxGetDiskTotalSpace(L"C:\\", 1024 * 1024);
  EXPECT_GT(total, 0u);
  EXPECT_LE(freeBytes, total);
  EXPECT_EQ(KxGetDiskFreeSpace(L"", 0), 0u);
  EXPECT_EQ(KxGetDiskFreeSpace(L"Q:\\", 0), 0u);
  // A share that cannot be reached answers with all bits set, while the missing drive above
  // answers 0. Callers have to tell this value from a real amount of space.
  EXPECT_EQ(KxGetDiskFreeSpace(L"\\\\nosuchserver\\share\\", 0), 0xFFFFFFFFu);
}

}  // namespace

namespace {

// A tree with a folder link and a file link pointing out of it (made by the
// test's fixture on the host side).
class LinkTree : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t root[MAX_PATH];
    // Returns 0 if the variable is not set, and the size needed if the buffer is too small. The
    // two checks below cover both cases.
    DWORD n = GetEnvironmentVariableW(L"KX_LINK_TREE", root, MAX_PATH);
    ASSERT_GT(n, 0u) << "KX_LINK_TREE not set";
    ASSERT_LT(n, DWORD(MAX_PATH));
    root_ = root;
    // If the system did not show the link as a reparse point, the tests below would prove nothing
    // about links.
    ASSERT_NE(GetFileAttributesW(T(L"dirlink").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
        << "the fixture's link is not seen as a link";
  }
  // T names something inside the tree and O something in the folder the links point to, which must
  // come through each test unharmed.
  std::wstring T(const wchar_t* rel) const { return root_ + L"\\tree\\" + rel; }
  std::wstring O(const wchar_t* rel) const { return root_ + L"\\outside\\" + rel; }
  std::wstring root_;
};

TEST_F(LinkTree, AFolderGivenAsALinkIsNotSwept) {
  for (BOOL recursive : {FALSE, TRUE}) {
    EXPECT_FALSE(KxDeleteFiles(T(L"dirlink").c_str(), L"*", recursive)) << recursive;
    // The same link spelled with a trailing backslash, which must not get it past the refusal.
    EXPECT_FALSE(KxDeleteFiles((T(L"dirlink") + L"\\").c_str(), L"*.txt", recursive)) << recursive;
    EXPECT_TRUE(Exists(O(L"precious.txt"))) << "deleting files through the link given as the folder";
  }
  EXPECT_FALSE(KxDeleteDirectoryTree(T(L"dirlink").c_str(), FALSE));
  EXPECT_TRUE(Exists(O(L"precious.txt")));
}

TEST_F(LinkTree, TreeOperationsNeverFollowALinkOutOfTheTree) {
  ULARGE_INTEGER size;
  ASSERT_EQ(KxGetDirectorySize((root_ + L"\\tree").c_str(), &size), S_OK);
  // 7 bytes in all. Following the folder link or the file link would add the size of what lies
  // outside.
  EXPECT_EQ(size.QuadPart, 3u + 4u) << "only the tree's own files";

  KxDeleteFiles((root_ + L"\\tree").c_str(), L"*", TRUE);
  EXPECT_TRUE(Exists(O(L"precious.txt"))) << "deleting files through a file link";
  EXPECT_FALSE(Exists(T(L"sub\\own2.txt")));

  // The links themselves may or may not be removable on this system; the
  // result says whether the whole tree went.
  const BOOL removed = KxDeleteDirectoryTree((root_ + L"\\tree").c_str(), TRUE);
  // Accepts either outcome, but the result has to agree with what is left on the disk.
  EXPECT_EQ(removed, Exists(root_ + L"\\tree") ? FALSE : TRUE);
  EXPECT_FALSE(Exists(T(L"own.txt")));
  EXPECT_FALSE(Exists(T(L"sub")));
  EXPECT_TRUE(Exists(O(L"precious.txt"))) << "the link's target is untouched";
  EXPECT_TRUE(Exists(root_ + L"\\outside"));
}

}  // namespace

namespace {

// A drive letter of the suite's prefix mapped to a scratch folder (made by
// the test's fixture): every spelling of its root must be refused, so a
// failing case deletes nothing but the scratch files.
class ScratchDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"KX_SCRATCH_DRIVE", buf, MAX_PATH);
    // The value must be exactly a letter and a colon, since the paths below are made by appending
    // a backslash and a name to it.
    ASSERT_TRUE(n == 2 && buf[1] == L':') << "KX_SCRATCH_DRIVE not set";
    drive_ = buf;
    n = GetEnvironmentVariableW(L"KX_SCRATCH_FOLDER", buf, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH) << "KX_SCRATCH_FOLDER not set";
    folder_ = buf;
    Refill();
    ASSERT_TRUE(Exists(drive_ + L"\\keep.txt")) << "the drive is not mapped to the scratch folder";
    // The current folder belongs to the whole process, and one test changes it, so it is saved
    // here and put back in TearDown.
    GetCurrentDirectoryW(MAX_PATH, buf);
    saved_ = buf;
  }
  void TearDown() override { SetCurrentDirectoryW(saved_.c_str()); }
  // The scratch files every case starts from.
  void Refill() {
    // The results are ignored because the folders usually exist already. The parent has to come
    // before its child, as CreateDirectoryW makes one level only.
    CreateDirectoryW((drive_ + L"\\sub").c_str(), nullptr);
    CreateDirectoryW((drive_ + L"\\sub\\deeper").c_str(), nullptr);
    for (const wchar_t* f : {L"\\keep.txt", L"\\sub\\inner.txt", L"\\sub\\deeper\\deep.txt"})
      if (!Exists(drive_ + f)) WriteBytes(drive_ + f, 4);
  }
  bool AllThere() {
    return Exists(drive_ + L"\\keep.txt") && Exists(drive_ + L"\\sub\\inner.txt") &&
           Exists(drive_ + L"\\sub\\deeper\\deep.txt");
  }
  // drive_ and folder_ are two names for the same place: the mapped letter and the folder behind
  // it.
  std::wstring drive_, folder_, saved_;
};

TEST_F(ScratchDrive, EverySpellingOfADriveRootIsRefused) {
  const std::wstring d = drive_;
  // Each of these resolves to the root of the mapped drive: through forward slashes, single dots,
  // or ".." steps that cancel the folders before them. The last three name the folder behind the
  // letter, and they must be refused too.
  const std::wstring spellings[] = {
      d + L"\\", d + L"/", d, d + L"\\.", d + L"\\sub\\..", d + L"\\sub\\..\\", d + L"/sub/..", d + L".",
      d + L"\\sub\\deeper\\..\\..", d + L"\\.\\", folder_, folder_ + L"\\", folder_ + L"\\sub\\..",
  };
  for (const std::wstring& p : spellings) {
    EXPECT_FALSE(KxDeleteDirectoryTree(p.c_str(), FALSE)) << p;
    EXPECT_TRUE(AllThere()) << "KxDeleteDirectoryTree " << p;
    // Restores the files after each call, so one failure does not make the following checks fail
    // as well.
    Refill();
    EXPECT_FALSE(KxDeleteDirectoryTree(p.c_str(), TRUE)) << p;
    EXPECT_TRUE(AllThere()) << "KxDeleteDirectoryTree with the folder " << p;
    Refill();
    EXPECT_FALSE(KxDeleteFiles(p.c_str(), L"*", TRUE)) << p;
    EXPECT_TRUE(AllThere()) << "KxDeleteFiles " << p;
    Refill();
    DWORD moved = 7;
    // The destination lies beside the scratch folder and not in it, so the refusal is about the
    // source and not about a destination inside the source.
    EXPECT_EQ(KxMoveFolder((folder_ + L"\\..\\moved").c_str(), p.c_str(), &moved, nullptr, nullptr), E_INVALIDARG)
        << p;
    EXPECT_TRUE(AllThere()) << "KxMoveFolder " << p;
    Refill();
  }
}

TEST_F(ScratchDrive, DotsInARootCurrentFolderAreTheRoot) {
  ASSERT_TRUE(SetCurrentDirectoryW((drive_ + L"\\").c_str()));
  // In a root folder ".." leads back to the root, so each of these relative paths means the root
  // itself.
  for (const wchar_t* p : {L".", L"..", L".\\", L"sub\\..", L"\\"}) {
    EXPECT_FALSE(KxDeleteDirectoryTree(p, FALSE)) << p;
    EXPECT_FALSE(KxDeleteFiles(p, L"*", TRUE)) << p;
    EXPECT_TRUE(AllThere()) << p;
    Refill();
  }
  ASSERT_TRUE(SetCurrentDirectoryW((drive_ + L"\\sub").c_str()));
  // From one level down, ".." is the root again, so the answer depends on the current folder and
  // not only on the text of the path.
  EXPECT_FALSE(KxDeleteDirectoryTree(L"..", FALSE));
  EXPECT_TRUE(AllThere());
  // A folder below the root is a tree like any other, however it is spelled.
  EXPECT_TRUE(KxDeleteDirectoryTree(L".", FALSE));
  EXPECT_FALSE(Exists(drive_ + L"\\sub\\inner.txt"));
  EXPECT_TRUE(Exists(drive_ + L"\\keep.txt"));
  // Leaves the scratch folder before the files are restored, so the rest of the test does not run
  // from inside it.
  ASSERT_TRUE(SetCurrentDirectoryW(saved_.c_str()));
  Refill();
  // The path resolves to sub, which is below the root, so the deletion is allowed. It reaches
  // deep.txt one level down, while keep.txt lies above it and stays.
  EXPECT_TRUE(KxDeleteFiles((drive_ + L"\\sub\\deeper\\..").c_str(), L"*.txt", TRUE));
  EXPECT_FALSE(Exists(drive_ + L"\\sub\\deeper\\deep.txt"));
  EXPECT_TRUE(Exists(drive_ + L"\\keep.txt"));
  Refill();
}

}  // namespace
