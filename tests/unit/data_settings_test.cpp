/*
 * Tests the ini-driven data settings. Pure helpers split comma lists, read numbers, turn code
 * lists into separator text and build output names and stamps. DataSettings reads ini/file.ini
 * through state.settings.ini_cache, and the fixture clears that cache whenever it rewrites the
 * file. The tests cover key precedence, exact flag values, defaults for an absent file, and
 * parsing once per operation.
 */
#include "session/data_settings.h"

#include <gtest/gtest.h>

#include "session/shared.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

struct ItemCase {
  std::wstring value;
  std::size_t index;
  std::wstring item;
  double number;
};

// item_number reads the number at the front of an item. " 12abc" skips the blank and stops at the
// letter, giving 12. "&h1F" reads as hex, 31. An index past the last item, or an empty item, reads
// "" and 0.
TEST(DataSettingsItems, SplitAtEveryCommaAndMissingItemsReadEmpty) {
  const std::vector<ItemCase> cases = {
      {L"6", 0, L"6", 6},
      {L"6", 1, L"", 0},  // a Batch value without a second item
      {L"A#,1,Code", 2, L"Code", 0},
      {L"a,,c", 1, L"", 0},
      {L"a,,c", 3, L"", 0},
      {L"", 0, L"", 0},
      {L" 12abc,x", 0, L" 12abc", 12},
      {L"1,&h1F", 1, L"&h1F", 31},
      {L"1,2.5", 1, L"2.5", 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.value) + " item " + std::to_string(c.index));
    EXPECT_EQ(item_of(c.value, c.index), c.item);
    EXPECT_EQ(item_number(c.value, c.index), c.number);
  }
  // Counts commas, not items: three items have two commas.
  EXPECT_EQ(comma_count(L"A#,1,Code"), 2u);
  EXPECT_EQ(comma_count(L"A"), 0u);
}

struct SeparatorCase {
  std::wstring codes;
  CodePage cp;
  std::wstring separator;
};

// Each code becomes one character. An empty list gives no separator, but the empty item after a
// trailing comma counts as code 0, a NUL. Codes outside 0..255 are dropped.
TEST(DataSettingsSeparators, OneCharacterPerCode) {
  const std::vector<SeparatorCase> cases = {
      {L"", CodePage::gbk, L""},
      {L"44", CodePage::gbk, L","},
      {L"9", CodePage::gbk, L"\t"},
      {L"13,10", CodePage::gbk, L"\r\n"},
      {L"&h2C", CodePage::gbk, L","},
      {L"44.5", CodePage::gbk, L","},   // rounded half to even
      {L"45.5", CodePage::gbk, L"."},
      {L"128", CodePage::gbk, L"\u20AC"},  // a single byte of the PC's code page
      {L"128", CodePage::big5, L"\u0080"},
      {L"161", CodePage::gbk, L"\xDCA1"},  // only leads a double-byte character: carried as a byte
      {L"300,44,-1", CodePage::gbk, L","},  // outside 0..255: no character
      {std::wstring(L"13,", 3), CodePage::gbk, std::wstring(L"\r\0", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.codes));
    EXPECT_EQ(separator_text(c.codes, c.cp), c.separator);
  }
  // Written to a file, each code is its byte again.
  EXPECT_EQ(encode(separator_text(L"161,128", CodePage::gbk), CodePage::gbk), "\xA1\x80");
}

struct NameCase {
  std::wstring file_entry;
  std::wstring id;
  double term_id;
  std::wstring name;
};

// The name is the entry's first item. An empty first item falls back to the identifier followed by
// "x". A name with '#' gets the terminal id as a whole number and another '#': "A#" with 12 gives
// "A#12#". -1 keeps its sign, and 100000005 is written out in full.
TEST(DataSettingsNames, OutputNameOfTheDownload) {
  const std::vector<NameCase> cases = {
      {L"A,1,2", L"1", 12, L"A"},
      {L"", L"3", 12, L"3x"},
      {L",1,2", L"3", 12, L"3x"},
      {L"A#,1,Code", L"1", 12, L"A#12#"},
      {L"A#", L"1", 0, L"A#0#"},
      {L"A#", L"1", -1, L"A#-1#"},
      {L"A#", L"1", 100000005, L"A#100000005#"},
      {L"#", L"1", 7, L"#7#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.file_entry));
    EXPECT_EQ(output_name(c.file_entry, c.id, c.term_id), c.name);
  }
  // output_base_name gives the first item alone, without a terminal id.
  EXPECT_EQ(output_base_name(L"A#,1", L"1"), L"A#");
}

TEST(DataSettingsNames, StampsHaveLeadingZeros) {
  const LocalTime t{2026, 1, 5, 7, 8, 9, 1};
  // Each field is zero-padded: January 5 gives 0105, and 7:08:09 gives 070809.
  EXPECT_EQ(date_stamp(t), L"20260105");
  EXPECT_EQ(date_time_stamp(t), L"20260105_070809");
}

class DataSettingsFile : public ProgramFixture {
 protected:
  // A new file.ini, read by the next operation (whose start drops the files
  // parsed before).
  void write_ini(std::wstring_view text) {
    dir.write("ini/file.ini", text);
    // Writing the file alone is not enough, since files parsed earlier stay cached. Clearing the
    // cache stands for the start of a new operation.
    state.settings.ini_cache.clear();
  }
};

// With no file, every string reads empty. Clearing and the title line default to on, and every
// other flag to off. build_separators still overwrites the old separators with empty text.
TEST_F(DataSettingsFile, AbsentFileReadsEveryKeyEmpty) {
  const DataSettings settings(state);
  EXPECT_EQ(settings.data_names(), L"");
  EXPECT_EQ(settings.file_entry(L"1"), L"");
  EXPECT_TRUE(settings.clears_terminal());
  EXPECT_TRUE(settings.title_line());
  EXPECT_FALSE(settings.pre_enabled());
  EXPECT_FALSE(settings.post_enabled());
  EXPECT_FALSE(settings.fix_right());
  state.settings.field_sep = L"old";
  state.settings.record_sep = L"old";
  settings.build_separators(SeparatorKeys::download_first);
  EXPECT_EQ(state.settings.field_sep, L"");
  EXPECT_EQ(state.settings.record_sep, L"");
}

TEST_F(DataSettingsFile, DownloadKeysTakePrecedenceOnlyForTheDownload) {
  write_ini(
      L"[File]\r\nFIELDS=44\r\nRECORD=13,10\r\n1FIX=3,3\r\n2FIX=4\r\n"
      L"[Download]\r\nFIELDS=9\r\nRECORD=\r\n1FIX=5,5\r\n");
  const DataSettings settings(state);
  settings.build_separators(SeparatorKeys::download_first);
  EXPECT_EQ(state.settings.field_sep, L"\t");
  // An empty [Download] key falls back to [File].
  EXPECT_EQ(state.settings.record_sep, L"\r\n");
  // 1FIX comes from [Download]. 2FIX falls back to [File], and 3FIX, set nowhere, reads empty.
  EXPECT_EQ(settings.fix_spec(L"1"), L"5,5");
  EXPECT_EQ(settings.fix_spec(L"2"), L"4");
  EXPECT_EQ(settings.fix_spec(L"3"), L"");

  // With SeparatorKeys::file, [Download] is ignored even where it has a value.
  settings.build_separators(SeparatorKeys::file);
  EXPECT_EQ(state.settings.field_sep, L",");
  EXPECT_EQ(state.settings.record_sep, L"\r\n");
}

struct FlagCase {
  std::wstring ini;
  bool pre, post, clears, title, right;
};

TEST_F(DataSettingsFile, FlagsReadTheirExactValues) {
  // EXT=1 turns both pre and post on, while "10" and "01" turn on one each. CLTOT and START turn
  // their feature off only at exactly "0", not "00", and FIX counts only as the exact upper-case
  // "RIGHT".
  const std::vector<FlagCase> cases = {
      {L"EXT=10", true, false, true, true, false},
      {L"EXT=01", false, true, true, true, false},
      {L"EXT=1", true, true, true, true, false},
      {L"EXT= 1x ", true, false, true, true, false},
      {L"CLTOT=0", false, false, false, true, false},
      {L"CLTOT=00", false, false, true, true, false},
      {L"START=0", false, false, true, false, false},
      {L"START=00", false, false, true, true, false},
      {L"FIX=RIGHT", false, false, true, true, true},
      {L"FIX=right", false, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.ini));
    write_ini(L"[File]\r\n" + c.ini + L"\r\n");
    const DataSettings settings(state);
    EXPECT_EQ(settings.pre_enabled(), c.pre);
    EXPECT_EQ(settings.post_enabled(), c.post);
    EXPECT_EQ(settings.clears_terminal(), c.clears);
    EXPECT_EQ(settings.title_line(), c.title);
    EXPECT_EQ(settings.fix_right(), c.right);
  }
}

TEST_F(DataSettingsFile, PerIdentifierBatchAndSubtotalKeys) {
  write_ini(
      L"[File]\r\nDATA=goods.txt,shops.txt\r\n1=A#,1,Code\r\n"
      L"[Batch]\r\nBATCH=6\r\nPOINT=&h3,2\r\n[Subtotal]\r\n1= 3,4 \r\n");
  const DataSettings settings(state);
  EXPECT_EQ(settings.data_names(), L"goods.txt,shops.txt");
  EXPECT_EQ(settings.file_entry(L"1"), L"A#,1,Code");
  // BATCH=6 has no second item. POINT's "&h3" reads as 3, and the blanks around the subtotal value
  // are trimmed.
  EXPECT_EQ(item_of(settings.batch(L"BATCH"), 1), L"");
  EXPECT_EQ(item_number(settings.batch(L"POINT"), 0), 3);
  EXPECT_EQ(settings.subtotal(L"1"), L"3,4");
}

// Within one operation the file is parsed once, however many readers there
// are (bt_dis among them); the next operation reads it afresh.
TEST_F(DataSettingsFile, ParsedOncePerOperation) {
  write_ini(L"[File]\r\nCLTOT=0\r\n");
  EXPECT_FALSE(DataSettings(state).clears_terminal());
  dir.write("ini/file.ini", L"[File]\r\nCLTOT=1\r\n");
  // The file changed on disk, but the cached parse still answers within this operation.
  EXPECT_FALSE(DataSettings(state).clears_terminal()) << "same operation: parsed once";
  state.settings.ini_cache.clear();
  const DataSettings settings(state);
  EXPECT_TRUE(settings.clears_terminal());
  // Another reader's file read meanwhile does not redirect the settings.
  dir.write("ini/sys.ini", L"[File]\r\nCLTOT=0\r\n");
  // Reading sys.ini, which also has a [File] section, must leave the settings reading file.ini's
  // CLTOT=1.
  EXPECT_EQ(read_ini(state, dir.path() / "ini/sys.ini", L"File", L"CLTOT", L""), L"0");
  EXPECT_TRUE(settings.clears_terminal());
}

}  // namespace
}  // namespace kyr::testing
