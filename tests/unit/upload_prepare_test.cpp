/*
 * Exercises upload preparation from source bytes to a buffer of records. main_record and
 * secondary_record cut one line into a record, which is a 24-character key and fields that each
 * end in byte 01, or they give an empty string for no record. prepare_tables sorts each file's
 * copy and writes main records, two end-of-table lines, then the other files' records into one CR
 * LF buffer. older_upload_buffer builds one case-insensitive list, and merge_batches folds records
 * of one key together; rec and lines_of build and split the expected lines.
 */
#include "upload/prepare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr::testing {
namespace {

// The end-of-table line's 24-character key is "x" followed by these 23 spaces, as the EndOfTable
// test shows.
const std::wstring kPad(23, L' ');

// A record line from a key and fields: key padded to 24, each field + 01.
std::wstring rec(std::wstring_view key, std::initializer_list<std::wstring_view> fields) {
  // Every field, the last one included, is followed by 01, so rec(L"A", {L"1"}) is the padded key,
  // 01, "1", 01.
  std::wstring line = record_key(key) + L'\x01';
  for (std::wstring_view field : fields) {
    line += field;
    line += L'\x01';
  }
  return line;
}

std::wstring bytes_as_text(const std::string& bytes) { return decode(bytes, CodePage::gbk); }

TableLayout comma() { return TableLayout{.separator = L","}; }

// The first step: trimmed, header gone, line ends made CR LF.
struct CopyCase {
  std::string name;
  std::string source;
  bool header;
  std::string expected;
};

class UnsortedCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(UnsortedCopy, DropsTheHeaderAndNormalisesLineEnds) {
  EXPECT_EQ(unsorted_copy(GetParam().source, GetParam().header, CodePage::gbk), GetParam().expected);
}

// These are 307 bytes whose first line runs past the window searched for a header's end. The
// header stays but loses its first character, so the expected copy is the 306 bytes from the
// second H.
const std::string kLongHeader = std::string(300, 'H') + "\r\nA,1\r\n";

// In the other cases, an LF alone is no line end and is removed, a lone CR is removed, and byte 01
// becomes CR LF. Only spaces at the very start and the very end are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Upload, UnsortedCopy,
    ::testing::Values(
        CopyCase{"HeaderLine", "CODE,NAME\r\nA,1\r\nB,2\r\n", true, "A,1\r\nB,2\r\n"},
        CopyCase{"NoHeader", "CODE,NAME\r\nA,1\r\n", false, "CODE,NAME\r\nA,1\r\n"},
        CopyCase{"HeaderPastTheWindowLosesOneCharacter", kLongHeader, true, kLongHeader.substr(1, 306)},
        // The window counts characters: 200 double-byte ones are 400 bytes.
        CopyCase{"WindowInCharacters", std::string(400, '\xB0') + "\r\nA\r\n", true, "A\r\n"},
        CopyCase{"LfOnlyIsOneLine", "A,1\nB,2\n", false, "A,1B,2"},
        CopyCase{"LoneCrGoes", "A\r,1\r\r\nB", false, "A,1\r\nB"},
        CopyCase{"ByteOneIsALineEnd", "A\x01" "B", false, "A\r\nB"},
        CopyCase{"Trimmed", "  A,1 \r\nB  ", false, "A,1 \r\nB"}),
    [](const auto& p) { return p.param.name; });

struct RecordCase {
  std::string name;
  TableLayout layout;
  std::wstring line;
  std::wstring expected;  // empty: no record
};

class MainRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(MainRecord, CutsTheLineIntoKeyAndFields) {
  EXPECT_EQ(main_record(GetParam().line, GetParam().layout), GetParam().expected);
}

// Fields count from the key as 0. In SearchField, field 2, "ab-1 c", comes out upper-cased with
// its hyphen and space gone. A width past the end of a short line gives an empty field. A blank
// line, or one that starts with a non-ASCII or control character, builds no record.
INSTANTIATE_TEST_SUITE_P(
    Upload, MainRecord,
    ::testing::Values(
        RecordCase{"Separator", comma(), L" A1 , apple ,2", rec(L"A1", {L" apple ", L"2"})},
        RecordCase{"TwoCharacterSeparator", {.separator = L",;"}, L"A,;b,c,;d", rec(L"A", {L"b,c", L"d"})},
        RecordCase{"NoSeparatorTheLineIsTheKey", {}, L"A,b", rec(L"A,b", {})},
        RecordCase{"SearchField", {.separator = L",", .search_field = 2}, L"K,x,ab-1 c,y",
                   rec(L"K", {L"x", L"AB1C", L"y"})},
        RecordCase{"KeyCutTo24", comma(), L"ABCDEFGHIJKLMNOPQRSTUVWXYZ,1",
                   rec(L"ABCDEFGHIJKLMNOPQRSTUVWX", {L"1"})},
        RecordCase{"BlankKeyBuildsNone", comma(), L"  ,1", L""},
        RecordCase{"BlankLineBuildsNone", comma(), L"   ", L""},
        RecordCase{"ChineseFirstBuildsNone", comma(), L"苹果,1", L""},
        RecordCase{"ChineseLaterIsKept", comma(), L"A苹果,1", rec(L"A苹果", {L"1"})},
        RecordCase{"ControlFirstBuildsNone", comma(), L"\tA,1", L""},
        // Widths are bytes: "苹果" is four. The search field in the middle
        // leaves the later fields at their byte positions.
        RecordCase{"FixedWidth", {.widths = {3, 4, 5, 2}, .search_field = 2}, L"A1 苹果a-b 9zz",
                   rec(L"A1", {L"苹果", L"AB9", L"zz"})},
        RecordCase{"FixedWidthShortLine", {.widths = {2, 3, 3}}, L"AB12", rec(L"AB", {L"12", L""})}),
    [](const auto& p) { return p.param.name; });

// The key is "x", then the file number, then the trimmed first field, so " 5 " in file 12 gives
// "x125". A blank line gives no record, and a line with no separator throws.
TEST(SecondaryRecord, KeyCarriesTheFileNumberAndOnlyTheSecondFieldFollows) {
  EXPECT_EQ(secondary_record(L"5,BOX,extra", 1, comma()), rec(L"x15", {L"BOX"}));
  EXPECT_EQ(secondary_record(L" 5 ,BOX", 12, comma()), rec(L"x125", {L"BOX"}));
  EXPECT_EQ(secondary_record(L"5,", 1, comma()), rec(L"x15", {L""}));
  EXPECT_EQ(secondary_record(L"   ", 1, comma()), L"");
  EXPECT_THROW(secondary_record(L"5", 1, comma()), TableError);
}

// The argument is the number of "_" fields after the key.
TEST(EndOfTable, KeyXAndUnderscoreFields) {
  EXPECT_EQ(end_of_table(2), L"x" + kPad + L"\x01_\x01_\x01");
}

// Splits the buffer's GBK text at each CR LF. Any text after the last CR LF is not returned and
// fails the check below.
std::vector<std::wstring> lines_of(const std::string& buffer) {
  std::vector<std::wstring> lines;
  const std::wstring text = bytes_as_text(buffer);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the buffer ends with CR LF";
  return lines;
}

// The order of the terminal's space-padded keys: "A" before "A1" (a space
// sorts before "1"), capitals before small letters; equal keys by the
// whole line.
TEST(PrepareTables, SortsByTheKeyAsTheTerminalComparesIt) {
  const std::vector<LookupFile> files = {
      {L"main.txt", "a;4\r\nB;3\r\nA1;2\r\nA;9\r\nA;1\r\n"}};
  // The buffer holds five records, then two end-of-table lines in lines[5] and lines[6]. The copy
  // holds the sorted source lines and ends with one empty line.
  const Preparation prepared = prepare_tables(files, false, {.separator = L";"}, {});
  EXPECT_EQ(prepared.copies[0], "A;1\r\nA;9\r\nA1;2\r\nB;3\r\na;4\r\n\r\n");
  const std::vector<std::wstring> lines = lines_of(prepared.buffer);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], rec(L"A", {L"1"}));
  EXPECT_EQ(lines[2], rec(L"A1", {L"2"}));
  EXPECT_EQ(lines[4], rec(L"a", {L"4"}));
}

// Keys are compared as the record carries them: cut to 24 characters, so
// two lines that differ only after that are ordered by the whole line.
TEST(PrepareTables, KeysCutTo24CompareEqual) {
  const std::string key(24, 'K');
  // Both long keys cut to 24 K's, so the rest of each line orders them, A before Z. J sorts ahead
  // of K.
  const std::vector<LookupFile> files = {{L"main.txt", key + "Z,1\r\n" + key + "A,2\r\n" + "J,3\r\n"}};
  const Preparation prepared = prepare_tables(files, false, comma(), {});
  EXPECT_EQ(prepared.copies[0], "J,3\r\n" + key + "A,2\r\n" + key + "Z,1\r\n\r\n");
}

TEST(PrepareTables, MainRecordsEndOfTableThenSecondaryFiles) {
  const std::vector<LookupFile> files = {
      {L"main.txt", encode(L"CODE,NAME\r\nB,bee\r\n\r\n   \r\n苹果,apple\r\nA,ay\r\n", CodePage::gbk)},
      {L"units.txt", "U,UNIT\r\n9,BOX\r\n5,PC\r\n"},
      {L"more.txt", "M,X\r\n7,KG\r\n"}};
  // A header is dropped from each file. units.txt is file 1 and more.txt file 2, so their keys
  // start with x1 and x2. The 苹果 line stays in the copy but builds no record.
  const Preparation prepared = prepare_tables(files, true, comma(), {});
  ASSERT_EQ(prepared.copies.size(), 3u);
  // Empty lines go; a blank one is no empty line, but the copy's trim takes
  // it when it sorts first.
  EXPECT_EQ(bytes_as_text(prepared.copies[0]), L"A,ay\r\nB,bee\r\n苹果,apple\r\n\r\n");
  EXPECT_EQ(prepared.copies[1], "5,PC\r\n9,BOX\r\n\r\n");
  const std::vector<std::wstring> expected = {
      rec(L"A", {L"ay"}), rec(L"B", {L"bee"}), end_of_table(16), end_of_table(16),
      rec(L"x15", {L"PC"}), rec(L"x19", {L"BOX"}), rec(L"x27", {L"KG"})};
  EXPECT_EQ(lines_of(prepared.buffer), expected);
}

// Most files are read as they are; one with other line ends is made over.
TEST(PrepareTables, LineEndsAreMadeOverBeforeTheSort) {
  // Byte 01 splits B,1 from A,2, and the CR inside C,3 is removed, so three lines sort to A, B, C.
  const Preparation prepared = prepare_tables({{L"main.txt", "B,1\x01" "A,2\r\nC\r,3\n"}}, false, comma(), {});
  EXPECT_EQ(prepared.copies[0], "A,2\r\nB,1\r\nC,3\r\n\r\n");
}

TEST(PrepareTables, SecondaryLineWithoutSecondFieldNamesItsFile) {
  const std::vector<LookupFile> files = {{L"main.txt", "A,1\r\n"}, {L"units.txt", "5,PC\r\n6\r\n"}};
  try {
    prepare_tables(files, false, comma(), {});
    FAIL() << "no error";
  } catch (const TableError& error) {
    // file() is the index in files, which is 1 for units.txt. line() is the text of the line that
    // had no second field.
    EXPECT_EQ(error.file(), 1u);
    EXPECT_EQ(error.line(), L"6");
  }
}

TEST(PrepareTables, ShowsProgressEveryThousandLines) {
  std::string source;
  for (int i = 0; i < 2500; ++i) source += "K" + std::to_string(i) + ",1\r\n";
  std::vector<std::pair<std::size_t, std::size_t>> shown;
  prepare_tables({{L"main.txt", source}}, false, comma(),
                 [&](std::size_t done, std::size_t total) { shown.emplace_back(done, total); });
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], std::make_pair(std::size_t{1000}, std::size_t{2501}));
  EXPECT_EQ(shown[1], std::make_pair(std::size_t{2000}, std::size_t{2501}));
  EXPECT_EQ(shown.back(), std::make_pair(std::size_t{2501}, std::size_t{2501}));
}

// The sort works in runs and merges them; a file larger than one run comes
// out in order all the same.
TEST(PrepareTables, LargeFileIsSortedThroughTheMerges) {
  std::string source;
  // 7919 shares no factor with 150000, so the keys are 0 to 149999, each once, in scrambled order.
  for (int i = 150000; i-- > 0;) source += std::to_string((i * 7919) % 150000) + ",x\r\n";
  const Preparation prepared = prepare_tables({{L"main.txt", source}}, false, comma(), {});
  const std::vector<std::wstring> lines = lines_of(prepared.buffer);
  // There are 150000 records plus the two end-of-table lines, which the order check leaves out.
  // The check compares only the 24-character keys.
  ASSERT_EQ(lines.size(), 150002u);
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end() - 2,
                             [](const std::wstring& a, const std::wstring& b) { return a.substr(0, 24) < b.substr(0, 24); }));
}

// Plain ASCII lines are cut from their bytes, others from their text: both
// ways give the same records, whatever blanks, control characters and
// separators a line holds.
TEST(PrepareTables, BytesAndTextBuildTheSameRecords) {
  const std::vector<TableLayout> layouts = {comma(), {.separator = L",;", .search_field = 2}, {}};
  const std::string alphabet = "Ab1 ,;,;\t-z\x7f";
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const TableLayout& layout : layouts) {
    std::string main_source, second_source;
    for (int i = 0; i < 400; ++i) {
      std::string line;
      for (std::uint32_t n = next() % 30; n > 0; --n) line += alphabet[(next() >> 8) % alphabet.size()];
      // Every 50th line starts with a Chinese character and so builds no record. The line after it
      // ends with one, so it is not plain ASCII and is cut from its text.
      if (i % 50 == 0) line = encode(L"苹" + decode(line, CodePage::gbk), CodePage::gbk);
      if (i % 50 == 1) line += encode(L"果", CodePage::gbk);
      main_source += line + "\r\n";
      if (!layout.separator.empty()) second_source += line + encode(layout.separator, CodePage::gbk) + "v\r\n";
    }
    SCOPED_TRACE(to_utf8(layout.separator));
    std::vector<LookupFile> files = {{L"main.txt", main_source}};
    if (!second_source.empty()) files.push_back({L"second.txt", second_source});
    const Preparation prepared = prepare_tables(files, false, layout, {});

    std::vector<std::wstring> expected;
    for (const std::wstring& line : lines_of(prepared.copies[0])) {
      const std::wstring record = main_record(line, layout);
      if (!record.empty()) expected.push_back(record);
    }
    expected.push_back(end_of_table(16));
    expected.push_back(end_of_table(16));
    if (files.size() > 1) {
      for (const std::wstring& line : lines_of(prepared.copies[1])) {
        const std::wstring record = secondary_record(line, 1, layout);
        if (!record.empty()) expected.push_back(record);
      }
    }
    EXPECT_EQ(lines_of(prepared.buffer), expected);
  }
}

TEST(OlderUploadBuffer, OneListInCaseInsensitiveOrder) {
  const std::vector<LookupFile> files = {{L"main.txt", "HEAD\r\nb,2\r\nA,1\r\n\r\nC,3"},
                                         {L"units.txt", "HEAD\r\nA,PC"}};
  // HEAD is dropped from both files, the empty line builds nothing, and C,3 counts even though no
  // CR LF ends it. One end-of-table line with 42 fields separates main from secondary records.
  const std::vector<std::wstring> expected = {rec(L"A", {L"1"}), rec(L"b", {L"2"}), rec(L"C", {L"3"}),
                                              end_of_table(42), rec(L"x1A", {L"PC"})};
  EXPECT_EQ(lines_of(older_upload_buffer(files, true, comma(), nullptr, {})), expected);
}

// Any non-zero START skips a header, found in the first 128 characters, or
// else those 128 characters themselves.
TEST(OlderUploadBuffer, HeaderPastTheWindowCostsItsFirst128Characters) {
  const std::string head(200, 'H');
  const std::vector<LookupFile> files = {{L"main.txt", head + ",1\r\nA,2"}};
  const std::vector<std::wstring> lines = lines_of(older_upload_buffer(files, true, comma(), nullptr, {}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], rec(std::wstring(72, L'H'), {L"1"}));
}

TEST(OlderUploadBuffer, BlankMainLineIsAnError) {
  const std::vector<LookupFile> files = {{L"main.txt", "A,1\r\n   \r\n"}};
  try {
    // With no header, line_number counts from 1, so the blank second line reports 2.
    older_upload_buffer(files, false, comma(), nullptr, {});
    FAIL() << "no error";
  } catch (const TableError& error) {
    EXPECT_EQ(error.kind(), TableError::Kind::blank_line);
    EXPECT_EQ(error.line_number(), 2u);
  }
}

// Records of one key become one: quantities summed, the batch field
// emptied, each batch after its byte length in the batch list.
TEST(MergeBatches, SameKeyBecomesOneWithTheBatchList) {
  const std::vector<std::wstring> sorted = {rec(L"A", {L"n", L"7", L"2"}), rec(L"A", {L"m", L"12", L"3.5"}),
                                            rec(L"B", {L"o", L"1", L"1"})};
  // The batch is field 2 and the quantity field 3. A's quantities 2 and 3.5 sum to 5.5, and the
  // first record's other fields stay (n, not m). After 05 05, the list holds one three-character
  // entry per batch: 7, then 12.
  const std::vector<std::wstring> merged = merge_batches(sorted, {.batch_field = 2, .quantity_field = 3}, CodePage::gbk);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0], rec(L"A", {L"n", L"", L"5.5"}) + L"\x05\x05" + L"\x02 7" + L"\x02" L"12");
  EXPECT_EQ(merged[1], rec(L"B", {L"o", L"", L"1"}) + L"\x05\x05" + L"\x02 1");
}

TEST(MergeBatches, BatchListStaysUnder81Characters) {
  std::vector<std::wstring> sorted;
  for (int i = 0; i < 40; ++i) sorted.push_back(rec(L"A", {L"10", L"1"}));
  // There are 40 batches of 10, but the list stops at 26 entries (78 characters), while the
  // quantity still sums all 40.
  const std::vector<std::wstring> merged = merge_batches(sorted, {.batch_field = 1, .quantity_field = 2}, CodePage::gbk);
  ASSERT_EQ(merged.size(), 1u);
  const std::wstring list = merged[0].substr(merged[0].find(L"\x05\x05") + 2);
  EXPECT_EQ(list.size(), 78u);  // 26 batches of three characters
  EXPECT_EQ(merged[0].substr(0, merged[0].find(L"\x05")), rec(L"A", {L"", L"40"}));
}

}  // namespace
}  // namespace kyr::testing
