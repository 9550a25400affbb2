/*
 * Checks how downloaded record text is rebuilt into columns by a column map, how master look-ups,
 * hexadecimal date and time parts and fixed-width output behave, and that encode_file produces the
 * same bytes as mapping, padding and encoding in separate steps. Every ColumnSettings comes from
 * plain() with one field changed, and all of them point at one shared static master. Each function
 * is covered by a table of named cases run through a value-parameterized test, whose PrintTo shows
 * only the case name. The entry text such a map reads is a file name, then pairs of a column code
 * and its optional title.
 */
#include "download/columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr::testing {
namespace {

// A master whose lines are out of code-unit order ("B" before "A", "a"
// before "Z"), so that a search that halves the text would miss keys.
const MasterIndex& goods_master() {
  // Kept as a function-local static because ColumnSettings holds only a pointer to the master,
  // which must outlive every settings object and case table. The lines cover several look-up
  // rules: "A" appears twice and the first one ("apple") wins, " K7 " is found by its trimmed key,
  // "a" and "Z" differ from "A" and "z" by case, and "N" has a key but no fields.
  static const MasterIndex master(
      L"M,melon,kg\r\n"
      L"B,bee\r\n"
      L"A,apple,pc,3.5\r\n"
      L" K7 ,kiwi\r\n"
      L"a,small a\r\n"
      L"Z,zed\r\n"
      L"A,second apple\r\n"
      L"N\r\n",
      L",");
  return master;
}

// Terminal number 7 is what code 991 and every unknown code print. The field separator is a comma
// and the record separator is CR LF unless a case passes its own.
ColumnSettings plain(std::wstring field_sep = L",", std::wstring record_sep = L"\r\n") {
  return {.title_line = false, .term_id = 7, .field_sep = field_sep, .record_sep = record_sep,
          .master = &goods_master()};
}

// Without a master, every master code (101 and up) yields an empty column, not an error.
ColumnSettings without_master() {
  ColumnSettings settings = plain();
  settings.master = nullptr;
  return settings;
}

// Used to show that a fractional terminal number is printed as written, for example 12.5 becomes
// "12.5".
ColumnSettings terminal(double term_id) {
  ColumnSettings settings = plain();
  settings.term_id = term_id;
  return settings;
}

ColumnSettings with_title() {
  ColumnSettings settings = plain();
  settings.title_line = true;
  return settings;
}

ColumnSettings rounding(long col, long decimals) {
  ColumnSettings settings = plain();
  settings.point_col = col;
  settings.point_dec = decimals;
  return settings;
}

// A record's extra parts: counter, date, time, each after a 06.
std::wstring extras(std::wstring_view counter, std::wstring_view date, std::wstring_view time) {
  // These parts follow a record's last field and come before the record separator. Code 992 reads
  // the counter as hexadecimal, ignoring blanks and anything after the first non-digit, so " 1F "
  // gives 31 and "1Fz" also gives 31; a record without extras gives 0.
  return L"\x06" + std::wstring(counter) + L"\x06" + std::wstring(date) + L"\x06" + std::wstring(time);
}

struct MapCase {
  std::string name;
  ColumnSettings settings;
  std::wstring entry;
  std::wstring text;
  std::wstring expected;
};

// Lets gtest print a failing parameter as its name instead of dumping the wide strings it holds.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapColumns : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapColumns, RebuildsEveryRecord) {
  const MapCase& c = GetParam();
  EXPECT_EQ(map_columns(c.text, c.entry, c.settings), c.expected);
}

// What the download writes, built record by record, is the encoded mapped
// text and its fixed-width form, byte for byte.
TEST_P(MapColumns, EncodedFileHoldsTheMappedAndFixedTexts) {
  const MapCase& c = GetParam();
  // The plain mapping is computed once; encode_file is then compared with it under each width spec
  // and alignment.
  const std::wstring mapped = map_columns(c.text, c.entry, c.settings);
  // The empty spec means no fixed form (has_fixed is false). "1,4,,2" includes an empty width,
  // which drops that field.
  for (const std::wstring_view spec : {L"", L"2,0,3", L"1,4,,2"}) {
    for (const bool right : {false, true}) {
      SCOPED_TRACE(to_utf8(spec) + (right ? " right" : " left"));
      const EncodedFile encoded = encode_file(c.text, c.entry, c.settings, {spec, right}, CodePage::gbk);
      EXPECT_EQ(encoded.mapped, encode(mapped, CodePage::gbk));
      EXPECT_EQ(encoded.has_fixed, !spec.empty());
      // file() is compared with the fixed-width form of the mapped text. For the empty spec,
      // fixed_width returns the text unchanged, so file() must equal the mapped bytes.
      EXPECT_EQ(encoded.file(), encode(fixed_width(mapped, spec, right, c.settings.field_sep, c.settings.record_sep),
                                       CodePage::gbk));
    }
  }
}

// Codes 1 to n take field n of the record (empty past the last field), 991 the terminal number,
// 992 the counter, 993 the date and time, and 101 and up the master fields after the key. Any
// other code, such as 0, 301, 1.5 or x, gives the terminal number. Every output record ends with a
// field separator. For example, "s,2,Name,1,Code" over "C1,N1" gives the title line "Name,Code,"
// and the record "N1,C1,".
INSTANTIATE_TEST_SUITE_P(
    Download, MapColumns,
    ::testing::Values(
        // Without a column map nothing changes, not even a title line.
        MapCase{"NameOnlyLeavesTheText", with_title(), L"stock", L"A,1\r\n", L"A,1\r\n"},
        MapCase{"EmptyEntryLeavesTheText", with_title(), L"", L"A,1\r\n\r\nB\r\n", L"A,1\r\n\r\nB\r\n"},
        MapCase{"TitleLineFromTheTitleItems", with_title(), L"s,2,Name,1,Code", L"C1,N1\r\n",
                L"Name,Code,\r\nN1,C1,\r\n"},
        // A code without a title still makes a column; the title line has
        // only the titles there are.
        MapCase{"TitleLineShorterThanTheColumns", with_title(), L"s,1,A,2", L"x,y\r\n", L"A,\r\nx,y,\r\n"},
        MapCase{"TitleLineOverNoRecords", with_title(), L"s,1,A", L"", L"A,\r\n"},
        MapCase{"FieldsInTheEntrysOrder", plain(), L"s,3,,1,,2,", L"a,b,c\r\nd,e,f\r\n", L"c,a,b,\r\nf,d,e,\r\n"},
        MapCase{"FieldPastTheLastIsEmpty", plain(), L"s,1,,5,", L"a,b\r\n", L"a,,\r\n"},
        MapCase{"CodeIsTheItemsNumberValue", plain(), L"s, 2 ,,2.0,", L"a,b\r\n", L"b,b,\r\n"},
        // Short records are records: a two-character barcode, a one-character
        // code. Only empty pieces and stray line breaks are skipped.
        MapCase{"ShortRecordsAreMapped", plain(), L"s,1,,991,", L"AB\r\nX\r\n", L"AB,7,\r\nX,7,\r\n"},
        MapCase{"LineBreakPiecesAreSkipped", plain(L",", L";"), L"s,1,",
                L"A;\r\n;\n;;B;", L"A,;B,;"},
        // A subtotal file has no record_sep after its last record.
        MapCase{"LastRecordWithoutSeparator", plain(), L"s,2,", L"A,1\r\nB,2", L"1,\r\n2,\r\n"},
        MapCase{"TwoCharacterSeparators", plain(L"<>", L"|\n"), L"s,2,,1,",
                L"a<>b|\n", L"b<>a<>|\n"},
        MapCase{"TerminalNumber", plain(), L"s,991,", L"a\r\n", L"7,\r\n"},
        MapCase{"FractionalTerminalNumber", terminal(12.5), L"s,991,",
                L"a\r\n", L"12.5,\r\n"},
        MapCase{"UnknownCodesGiveTheTerminalNumber", plain(), L"s,0,,301,,500,,1.5,,x,", L"a\r\n", L"7,7,7,7,7,\r\n"},
        // The rounded column is point_col from 0: code point_col + 1.
        MapCase{"RoundedColumnHalfToEven", rounding(3, 1), L"s,4,,3,", L"a,b,c,2.25\r\nd,e,f,2.35\r\n",
                L"2.2,c,\r\n2.4,f,\r\n"},
        MapCase{"RoundsTheDecimalItReads", rounding(2, 2), L"s,3,", L"a,b,1.015\r\n", L"1.02,\r\n"},
        MapCase{"RoundedToWholeNumbers", rounding(2, 0), L"s,3,", L"a,b,2.5\r\na,b,-3.5\r\n", L"2,\r\n-4,\r\n"},
        MapCase{"RoundedColumnReadsTheNumberValue", rounding(2, 1), L"s,3,", L"a,b,x\r\na,b,12kg\r\n",
                L"0,\r\n12,\r\n"},
        MapCase{"RoundedColumnMissingIsEmpty", rounding(2, 1), L"s,3,", L"a,b\r\n", L",\r\n"},
        MapCase{"RoundingCarries", rounding(2, 1), L"s,3,", L"a,b,9.96\r\na,b,-0.04\r\na,b,+0.05\r\n",
                L"10,\r\n0,\r\n0,\r\n"},
        MapCase{"RoundedBlanksAndNoDecimals", rounding(2, 1), L"s,3,", L"a,b, 7\r\na,b,.25\r\n", L"7,\r\n0.2,\r\n"},
        // Beyond what the digits can round: the number value.
        MapCase{"RoundedHexadecimalField", rounding(2, 1), L"s,3,", L"a,b,&h1F\r\n", L"31,\r\n"},
        MapCase{"RoundedManyDigits", rounding(2, 3), L"s,3,", L"a,b,0.12345678901234567\r\n", L"0.123,\r\n"},
        MapCase{"PointColumnOneNeverRounds", rounding(1, 0), L"s,2,", L"a,2.5\r\n", L"2.5,\r\n"},
        MapCase{"MasterFields", plain(), L"s,1,,101,,102,,103,", L"A,9\r\nM,9\r\n",
                L"A,apple,pc,3.5,\r\nM,melon,kg,,\r\n"},
        MapCase{"MasterKeysCompareTrimmed", plain(), L"s,101,", L" K7  ,1\r\n", L"kiwi,\r\n"},
        MapCase{"MasterKeysCaseSensitive", plain(), L"s,101,", L"a\r\nz\r\n", L"small a,\r\n,\r\n"},
        MapCase{"MasterMissingKeyOrFieldIsEmpty", plain(), L"s,101,,150,", L"Q,1\r\nN,1\r\nB,1\r\n",
                L",,\r\n,,\r\nbee,,\r\n"},
        MapCase{"NoMasterGivesEmptyColumns", without_master(), L"s,101,",
                L"A\r\n", L",\r\n"},
        MapCase{"Counter", plain(), L"s,992,", L"a,b" + extras(L" 1F ", L"", L"") + L"\r\na\r\n", L"31,\r\n0,\r\n"},
        MapCase{"CounterOf64Bits", plain(), L"s,992,", L"a" + extras(L"FFFFFFFFFFFFFFFF", L"", L"") + L"\r\n",
                L"18446744073709551615,\r\n"},
        MapCase{"CounterUpToTheFirstNonDigit", plain(), L"s,992,", L"a" + extras(L"1Fz", L"", L"") + L"\r\n",
                L"31,\r\n"},
        MapCase{"ChineseFieldsAndTitles", with_title(), L"s,2,品名,1,编号", L"A1,苹果\r\nB2,梨\r\n",
                L"品名,编号,\r\n苹果,A1,\r\n梨,B2,\r\n"},
        MapCase{"NoRecordSeparatorIsOneRecord", plain(L",", L""), L"s,2,,1,", L"A,b,C,d", L"b,A,"},
        MapCase{"DateAndTime", plain(), L"s,993,", L"a" + extras(L"1", L"7E8030F", L"090507") + L"\r\n",
                L"2024/3/15 9:05:07,\r\n"},
        MapCase{"NoDateIsEmpty", plain(), L"s,993,", L"a\r\na" + extras(L"1", L"7E8022F", L"0") + L"\r\n",
                L",\r\n,\r\n"},
        // The extra parts are no part of the last field, nor of the key.
        MapCase{"ExtraPartsOutsideTheFields", plain(), L"s,2,,1,,101,", L"A,b" + extras(L"1", L"2", L"3") + L"\r\n",
                L"b,A,apple,\r\n"},
        MapCase{"ExtraPartsOutsideASingleFieldKey", plain(), L"s,1,,101,,2,", L"B" + extras(L"1", L"2", L"3") + L"\r\n",
                L"B,bee,,\r\n"}),
    [](const auto& p) { return p.param.name; });

// The progress callback gets a zero-based record index. The title line and the empty piece between
// records are not counted, so three records give 0, 1, 2.
TEST(MapColumns, ProgressOncePerRecordMapped) {
  std::vector<std::size_t> calls;
  ColumnSettings settings = with_title();
  settings.progress = [&calls](std::size_t index) { calls.push_back(index); };
  map_columns(L"A\r\n\r\nBB\r\nC\r\n", L"s,1,Code", settings);
  EXPECT_EQ(calls, (std::vector<std::size_t>{0, 1, 2}));
}

// A large text goes in batches of records, and its output is grown once
// from what the first records took: every record still comes out, in
// order, once, whatever the count (around the batch and the sample sizes).
class ManyRecords : public ::testing::TestWithParam<int> {};

// Keys cycle through A and B, which the master holds, and R followed by the index, which it lacks.
// So every third name is empty, and the expected text and fixed-width text can be built alongside
// the input.
TEST_P(ManyRecords, AllInOrder) {
  std::wstring text;
  std::wstring expected = L"Code,Name,\r\n";
  std::wstring fixed = L"Code Name  \r\n";
  for (int i = 0; i < GetParam(); ++i) {
    const std::wstring key = i % 3 == 0 ? L"A" : i % 3 == 1 ? L"B" : L"R" + std::to_wstring(i);
    const std::wstring name = i % 3 == 0 ? L"apple" : i % 3 == 1 ? L"bee" : L"";
    text += key + L"\r\n";
    expected += key + L"," + name + L",\r\n";
    // Spec "5,6" pads or cuts the key to 5 characters and the name to 6, without separators. For
    // example, "R2" with no name becomes "R2   " followed by six blanks, and the title
    // "Code,Name," becomes "Code Name  ".
    fixed += (key + L"     ").substr(0, 5) + (name + L"      ").substr(0, 6) + L"\r\n";
  }
  std::vector<std::size_t> calls;
  ColumnSettings settings = with_title();
  settings.progress = [&calls](std::size_t index) { calls.push_back(index); };
  const std::wstring mapped = map_columns(text, L"s,1,Code,101,Name", settings);
  EXPECT_EQ(mapped, expected);
  EXPECT_EQ(fixed_width(mapped, L"5,6", false, L",", L"\r\n"), fixed);
  // Uses a fresh with_title() that has no progress callback, so the calls counted below come only
  // from map_columns.
  const EncodedFile encoded = encode_file(text, L"s,1,Code,101,Name", with_title(), {L"5,6", false}, CodePage::gbk);
  EXPECT_EQ(encoded.mapped, encode(expected, CodePage::gbk));
  EXPECT_EQ(encoded.fixed, encode(fixed, CodePage::gbk));
  // ASSERT stops at the first wrong count or index instead of reporting thousands of failures.
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(GetParam()));
  for (std::size_t i = 0; i < calls.size(); ++i) ASSERT_EQ(calls[i], i);
}

// Counts on both sides of 16 and 256, plus zero, one and a larger count, so that any batch or
// sample boundary is crossed.
INSTANTIATE_TEST_SUITE_P(Download, ManyRecords, ::testing::Values(0, 1, 15, 16, 17, 255, 256, 257, 1000),
                         [](const auto& p) { return "Records" + std::to_string(p.param); });

// n counts fields after the key from 1, so field 0 is never a field.
struct MasterCase {
  std::string name;
  std::wstring text;
  std::wstring field_sep;
  std::wstring key;
  std::size_t n;
  std::wstring expected;
};

void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

class MasterLookup : public ::testing::TestWithParam<MasterCase> {};

// A master built from the case's text and separator is queried once for the key and field number.
TEST_P(MasterLookup, FindsTheFirstLineWithTheKey) {
  const MasterCase& c = GetParam();
  EXPECT_EQ(MasterIndex(c.text, c.field_sep).field(c.key, c.n), c.expected);
}

// Every line of an unsorted master, the first and last included.
const std::wstring kUnsorted = L"Q,q1\r\nB,b1\r\nX,x1\r\nA,a1\r\nZ,z1\r\nC,c1";

// Keys are compared after trimming on both sides, so " A " finds "A" and a blank key finds a blank
// line. With an empty separator there are no fields. In " K7 kiwi x" split on blanks, the leading
// blank makes the key empty, K7 is field 1 and kiwi is field 2.
INSTANTIATE_TEST_SUITE_P(
    Download, MasterLookup,
    ::testing::Values(MasterCase{"UnsortedFirstLine", kUnsorted, L",", L"Q", 1, L"q1"},
                      MasterCase{"UnsortedMiddleLine", kUnsorted, L",", L"A", 1, L"a1"},
                      MasterCase{"UnsortedLastLineWithoutLineEnd", kUnsorted, L",", L"C", 1, L"c1"},
                      MasterCase{"DuplicateFirstWins", L"A,1\r\nA,2\r\n", L",", L"A", 1, L"1"},
                      MasterCase{"DuplicateByTrimmedKey", L" A ,1\r\nA,2\r\n", L",", L"A", 1, L"1"},
                      MasterCase{"LaterFields", L"A,1,,3\r\n", L",", L" A ", 3, L"3"},
                      MasterCase{"EmptyField", L"A,1,,3\r\n", L",", L"A", 2, L""},
                      MasterCase{"PastTheLastField", L"A,1\r\n", L",", L"A", 2, L""},
                      MasterCase{"FieldZeroIsNoField", L"A,1\r\n", L",", L"A", 0, L""},
                      MasterCase{"LineWithoutFields", L"A\r\nB,1\r\n", L",", L"A", 1, L""},
                      MasterCase{"MissingKey", L"A,1\r\n", L",", L"B", 1, L""},
                      // Lines end at CR LF only: a lone LF is part of a field.
                      MasterCase{"LoneLineFeedInsideALine", L"A,1\nB,2\r\n", L",", L"A", 1, L"1\nB"},
                      MasterCase{"TwoCharacterSeparator", L"A<>x,y<>z\r\n", L"<>", L"A", 2, L"z"},
                      MasterCase{"NoSeparatorNoFields", L"A,1\r\n", L"", L"A,1", 1, L""},
                      MasterCase{"EmptyMaster", L"", L",", L"", 1, L""},
                      MasterCase{"BlankKeyLine", L"A,a\r\n   ,blank,b\r\n", L",", L" ", 2, L"b"},
                      MasterCase{"SpaceSeparatedWithLeadingBlank", L" K7 kiwi x\r\n", L" ", L"", 2, L"kiwi"}),
    [](const auto& p) { return p.param.name; });

// The index points into its text: a copy or a moved index must not point
// into the text of one that is gone.
TEST(MasterLookup, CopiesAndMovesOutliveTheOriginal) {
  // Default-constructed indexes, assigned later from one that goes out of scope.
  MasterIndex copied;
  MasterIndex moved;
  {
    // The original is destroyed at the closing brace, so both look-ups below must rely on text the
    // copy and the moved-to index hold themselves.
    MasterIndex original(L"LONG-KEY-0001,first field\r\nA,x\r\n", L",");
    copied = original;
    moved = std::move(original);
  }
  EXPECT_EQ(copied.field(L"LONG-KEY-0001", 1), L"first field");
  EXPECT_EQ(moved.field(L"A", 1), L"x");
  // An empty index finds nothing and returns an empty field.
  EXPECT_EQ(MasterIndex().field(L"A", 1), L"");
}

struct DateCase {
  std::string name;
  std::wstring date;
  std::wstring time;
  std::wstring expected;  // empty: no valid date and time
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateTimeText : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTimeText, ReadsHexadecimalGroups) {
  EXPECT_EQ(date_time_text(GetParam().date, GetParam().time), GetParam().expected);
}

// The cases read the date as hexadecimal: the last two digits are the day, the two before them the
// month, and the rest the year. For "7E8030F", 7E8 is 2024, 03 is 3 and 0F is 15. The last six
// time digits are hours, minutes and seconds, so "090507" gives 9:05:07. Leap years follow the
// Gregorian rule: 2000 has a leap day and 1900 does not.
INSTANTIATE_TEST_SUITE_P(
    Download, DateTimeText,
    ::testing::Values(DateCase{"Example", L"7E8030F", L"090507", L"2024/3/15 9:05:07"},
                      DateCase{"PairsAreHexadecimal", L"7E80C1F", L"173B3B", L"2024/12/31 23:59:59"},
                      DateCase{"TrimmedAndLowerCase", L" 7e8030f ", L" a0b ", L"2024/3/15 0:10:11"},
                      DateCase{"OnlyTheLast8And6Digits", L"FF07E8030F", L"99090507", L"2024/3/15 9:05:07"},
                      DateCase{"EmptyTimeIsMidnight", L"7E8030F", L"", L"2024/3/15 0:00:00"},
                      DateCase{"YearWrittenWith4Digits", L"3E7010F", L"0", L"0999/1/15 0:00:00"},
                      DateCase{"LeapDay", L"7E8021D", L"0", L"2024/2/29 0:00:00"},
                      DateCase{"LeapDayOf2000", L"7D0021D", L"0", L"2000/2/29 0:00:00"},
                      DateCase{"NoLeapDayOf2023", L"7E7021D", L"0", L""},
                      DateCase{"NoLeapDayOf1900", L"76C021D", L"0", L""},
                      DateCase{"April31", L"7E8041F", L"0", L""},
                      DateCase{"MonthZero", L"7E8000F", L"0", L""},
                      DateCase{"Month13", L"7E80D0F", L"0", L""},
                      DateCase{"DayZero", L"7E80300", L"0", L""},
                      DateCase{"YearZero", L"0000010F", L"0", L""},
                      DateCase{"NoDate", L"", L"090507", L""},
                      DateCase{"Hour24", L"7E8030F", L"180000", L""},
                      DateCase{"Minute60", L"7E8030F", L"003C00", L""},
                      DateCase{"Second60", L"7E8030F", L"00003C", L""},
                      DateCase{"NoHexadecimalDigitInTheDate", L"7E8030G", L"0", L""},
                      DateCase{"NoHexadecimalDigitInTheTime", L"7E8030F", L"09 507", L""}),
    [](const auto& p) { return p.param.name; });

struct FixCase {
  std::string name;
  std::wstring mapped;
  std::wstring fix_spec;
  bool right;
  std::wstring expected;
};

void PrintTo(const FixCase& c, std::ostream* os) { *os << c.name; }

class FixedWidth : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixedWidth, PadsAndCutsEveryField) {
  const FixCase& c = GetParam();
  EXPECT_EQ(fixed_width(c.mapped, c.fix_spec, c.right, L",", L"\r\n"), c.expected);
}

// Left alignment keeps a field's left characters and right alignment keeps its right ones, padding
// on the other side. Fields past the spec, and widths that are no number or negative, are dropped.
// Fractional widths round half to even, so 2.5 gives 2 and 3.5 gives 4. Widths count characters,
// not encoded bytes.
INSTANTIATE_TEST_SUITE_P(
    Download, FixedWidth,
    ::testing::Values(FixCase{"CutOnTheRightThirdDropped", L"ABCDEFG,X,Q,\r\n", L"5,3", false, L"ABCDEX  \r\n"},
                      FixCase{"RightAlignedCutOnTheLeft", L"ABCDEFG,X,\r\n", L"5,3", true, L"CDEFG  X\r\n"},
                      FixCase{"EmptySpecLeavesTheText", L"A,B,\r\n\r\n", L"", false, L"A,B,\r\n\r\n"},
                      FixCase{"WidthsThatAreNoNumbersDrop", L"A,B,C,D,\r\n", L"x,,-2,1", false, L"D\r\n"},
                      FixCase{"FractionalWidthHalfToEven", L"ABCD,EFGH,\r\n", L"2.5,3.5", false, L"ABEFGH\r\n"},
                      // The empty field after the last field_sep has a width.
                      FixCase{"TrailingEmptyFieldPadded", L"A,B,\r\n", L"1,1,2", false, L"AB  \r\n"},
                      FixCase{"TitleLineToo", L"Name,Qty,\r\nAB,1,\r\n", L"3,4", true, L"ame Qty\r\n AB   1\r\n"},
                      FixCase{"ShortRecordsKeptLineBreaksSkipped", L"AB\r\n\r\n\n\r\nX", L"3", false,
                              L"AB \r\nX  \r\n"},
                      FixCase{"CharactersNotBytes", L"苹果汁,\r\n", L"2", false, L"苹果\r\n"}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace kyr::testing
