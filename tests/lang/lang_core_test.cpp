// Internal parts of the string lookups: the string-block reader and the
// string cache behind KxGetString.
#include <windows.h>
#include <gtest/gtest.h>

#include "lang/lang_record.h"
#include "lang_test_ids.h"
#include "lang/string_block.h"

namespace {

// A block of entries "", "ab", "", "cdef" and nothing after them.
const uint16_t kBlock[] = {0, 2, 'a', 'b', 0, 4, 'c', 'd', 'e', 'f'};
// Ten words: four length prefixes and six characters.
constexpr size_t kWords = sizeof kBlock / sizeof kBlock[0];

// Each entry is a length word followed by that many characters, so entry 3 lies past 0, 2 and 0
// characters, with its prefix at word 5. An entry is present when its prefix is inside the block;
// available counts only the characters that are inside too, as with 7 words, where 4 are declared
// and 1 is left.
TEST(StringBlock, EntriesAreFoundWithinTheBlock) {
  const struct {
    size_t words;
    unsigned index;
    bool present;
    uint32_t length, available;
  } cases[] = {
      {kWords, 0, true, 0, 0},  {kWords, 1, true, 2, 2},  {kWords, 2, true, 0, 0},
      {kWords, 3, true, 4, 4},  {kWords, 4, false, 0, 0}, {kWords, 15, false, 0, 0},
      {kWords, 16, false, 0, 0},
      // Cut short: the last entry declares 4 characters but only 1 or none remain.
      {7, 3, true, 4, 1},       {6, 3, true, 4, 0},       {5, 3, false, 0, 0},
      {3, 1, true, 2, 1},       {0, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    kx::StringEntry e = kx::FindStringEntry(kBlock, c.words, c.index);
    SCOPED_TRACE(testing::Message() << "words " << c.words << " index " << c.index);
    EXPECT_EQ(e.present, c.present);
    EXPECT_EQ(e.length, c.length);
    EXPECT_EQ(e.available, c.available);
    if (e.present) {
      EXPECT_LE(e.text + e.available, kBlock + c.words);
    }
  }
  EXPECT_EQ(kx::FindStringEntry(kBlock, kWords, 3).text[0], 'c');
}

// A cached entry is one heap block, a DWORD id followed by the text. Five lookups of four distinct
// ids leave four entries, sorted by id and not by the order of asking.
TEST(StringCache, HoldsEachFoundStringOnceInIdOrder) {
  tKXLANG* lang = nullptr;
  ASSERT_EQ(KxLang_Open(&lang, GetModuleHandleW(nullptr), 0, 0), S_OK);
  tKXLIST* cache = lang->stringCache;
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(KxList_GetCreateOptions(cache) & (KXLIST_HEAP | KXLIST_ARRAY), KXLIST_HEAP);

  EXPECT_STREQ(KxGetString(lang, IDS_TEST_MISSING), L"");
  EXPECT_STREQ(KxGetString(lang, IDS_TEST_MISSING), L"");
  EXPECT_EQ(cache->count, 0) << "missing strings are not cached";

  for (UINT id : {IDS_TEST_MARKER, IDS_TEST_BOTH, IDS_TEST_TAB, IDS_TEST_BOTH, IDS_TEST_THIRTY})
    EXPECT_STRNE(KxGetString(lang, id), L"");
  ASSERT_EQ(cache->count, 4);
  const UINT order[] = {IDS_TEST_BOTH, IDS_TEST_THIRTY, IDS_TEST_MARKER, IDS_TEST_TAB};
  for (int i = 0; i < 4; ++i) {
    const DWORD* entry = *reinterpret_cast<DWORD* const*>(cache->slots + 4 * i);
    EXPECT_EQ(entry[0], order[i]);
    // For "Save" the bound is 2 * 4 + 8 = 16 bytes: 4 for the id, 8 for the text, 2 for its
    // terminator and 2 more.
    EXPECT_GE(KxList_AllocSize(cache, i), int(2 * wcslen(reinterpret_cast<const WCHAR*>(entry + 1)) + 8));
  }
  EXPECT_STREQ(KxGetString(lang, IDS_TEST_MARKER), L"Save");
  EXPECT_EQ(KxLang_Close(lang), S_OK);
}

}  // namespace
