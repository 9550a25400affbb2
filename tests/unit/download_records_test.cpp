#include "download/records.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace kyr::testing {
namespace {

// One record as the terminal sends it: the identifier, each field after an
// 03, the trailer, the 02.
std::wstring sent(std::wstring_view id, std::initializer_list<std::wstring_view> fields) {
  std::wstring piece(id);
  for (std::wstring_view field : fields) {
    piece += L'\x03';
    piece += field;
  }
  return piece + L"~\x02";
}

// The extra parts (counter, date, time), behind an empty field.
const std::wstring kExtra = L"\x06" L"1F\x06" L"240105\x06" L"0930";

using File = std::tuple<std::wstring, std::wstring, std::size_t>;  // id, text, records

std::vector<File> files_of(const ReceivedRecords& received) {
  std::vector<File> files;
  for (const ReceivedFile& file : received.files) files.emplace_back(file.id, file.text, file.records);
  return files;
}

// Identifier " 5" first, then 1..32, then a second record of 31 and of 1.
std::wstring thirty_two_files() {
  std::wstring received = sent(L" 5", {L"A"});
  for (int id = 1; id <= 32; ++id) received += sent(std::to_wstring(id), {L"A"});
  return received + sent(L"31", {L"B"}) + sent(L"1", {L"B"});
}

std::vector<File> first_thirty() {
  std::vector<File> files = {{L"1", L"A\r\nB\r\n", 2}};
  for (int id = 2; id <= 30; ++id) files.emplace_back(std::to_wstring(id), L"A\r\n", 1);
  return files;
}

struct SplitCase {
  std::string name;
  std::wstring received;
  std::vector<File> files;
  std::vector<std::wstring> not_numbers = {};
  std::vector<std::wstring> beyond_limit = {};
  std::wstring field_sep = L",";
  std::vector<std::wstring> unfiled = {};  // as received, without the 02
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitRecords : public ::testing::TestWithParam<SplitCase> {};

// Identifier 7 has a column map.
TEST_P(SplitRecords, SortsTheStreamIntoFiles) {
  const StreamLayout layout{GetParam().field_sep, L"\r\n", [](std::wstring_view id) { return id == L"7"; }};
  const ReceivedRecords received = split_records(GetParam().received, layout);
  EXPECT_EQ(files_of(received), GetParam().files);
  EXPECT_EQ(received.not_numbers, GetParam().not_numbers);
  EXPECT_EQ(received.beyond_limit, GetParam().beyond_limit);
  EXPECT_EQ(std::vector<std::wstring>(received.unfiled.begin(), received.unfiled.end()), GetParam().unfiled);
}

INSTANTIATE_TEST_SUITE_P(
    Download, SplitRecords,
    ::testing::Values(
        SplitCase{"FieldsJoinedTrailerDropped", sent(L"1", {L"A", L"2"}) + sent(L"1", {L"B", L"3"}),
                  {{L"1", L"A,2\r\nB,3\r\n", 2}}},
        SplitCase{"OneAndZeroOneAreTwoFiles", sent(L"01", {L"A"}) + sent(L"1", {L"B"}) + sent(L"01", {L"C"}),
                  {{L"01", L"A\r\nC\r\n", 2}, {L"1", L"B\r\n", 1}}},
        SplitCase{"TextAfterTheLastRecordEndIsNoRecord", sent(L"1", {L"A"}) + L"1\x03" L"B~",
                  {{L"1", L"A\r\n", 1}}},
        // A file whose records were all deleted is no file; a deleted
        // record goes whatever its identifier.
        SplitCase{"DeletedRecordsDropped",
                  sent(L"1", {L"", L"2"}) + sent(L"1", {L".", L"3"}) + sent(L"1", {L"0", L"4"}) +
                      sent(L"1", {L"..", L"5"}) + sent(L"2", {L".", L"6"}) + sent(L"0", {L".", L"7"}) +
                      sent(L"A", {L"", L"8"}),
                  {{L"1", L"0,4\r\n..,5\r\n", 2}}},
        // The mark is looked for before the trailer goes.
        SplitCase{"DeletionMarkFollowedByTheTrailerIsData", sent(L"1", {L"."}), {{L"1", L".\r\n", 1}}},
        SplitCase{"NoPositiveIdentifierKeptUnfiled",
                  sent(L"0", {L"A"}) + sent(L"00", {L"A"}) + sent(L"-1", {L"A", L"2"}) + sent(L"x1", {L"A"}) +
                      sent(L"1", {L"B"}) + sent(L"", {L"A"}),
                  {{L"1", L"B\r\n", 1}}, {}, {}, L",",
                  {L"0\x03" L"A~", L"00\x03" L"A~", L"-1\x03" L"A\x03" L"2~", L"x1\x03" L"A~", L"\x03" L"A~"}},
        // The deleted record of "+3" lost nothing, so "+3" is not named.
        SplitCase{"NotPlainDecimalNamedOnceAndNotStored",
                  sent(L" 7", {L"A"}) + sent(L"1e3", {L"A"}) + sent(L"1", {L"B"}) + sent(L" 7", {L"C"}) +
                      sent(L"&h2", {L"A"}) + sent(L"1/../x", {L"A"}) + sent(L"+3", {L".", L"1"}),
                  {{L"1", L"B\r\n", 1}},
                  {L" 7", L"1e3", L"&h2", L"1/../x"}},
        // No 03 after the identifier, nothing but the trailer: kept as they
        // came; an empty piece holds nothing to keep.
        SplitCase{"PiecesWithoutARecord", L"1~\x02" L"1\x03" L"A\x02" L"\x02" + sent(L"1", {L"B"}),
                  {{L"1", L"B\r\n", 1}}, {}, {}, L",", {L"1~", L"1\x03" L"A"}},
        SplitCase{"ExtraPartsCutWithoutAColumnMap", sent(L"1", {L"A", L"2", L"", kExtra}) + sent(L"1", {L"B"}),
                  {{L"1", L"A,2\r\nB\r\n", 2}}},
        SplitCase{"ExtraPartsKeptForAColumnMap", sent(L"7", {L"A", L"2", L"", kExtra}),
                  {{L"7", L"A,2,,\x06" L"1F\x06" L"240105\x06" L"0930\r\n", 1}}},
        SplitCase{"ExtraPartsCutCountsSeparatorCharacters", sent(L"1", {L"A", L"2", L"", kExtra}),
                  {{L"1", L"A;;2\r\n", 1}}, {}, {}, L";;"},
        // Fewer characters than two separators before the 06: the record is
        // left empty, the record before it untouched.
        SplitCase{"ExtraPartsCutStopsAtTheRecordStart", sent(L"1", {L"A"}) + sent(L"1", {L"B\x06" L"1F"}),
                  {{L"1", L"A\r\n\r\n", 2}}},
        // " 5" takes no place among the thirty.
        SplitCase{"ThirtyFilesKept", thirty_two_files(), first_thirty(), {L" 5"}, {L"31", L"32"}}),
    [](const auto& p) { return p.param.name; });

// The unfiled records' file: each record as it came, its own 01 bytes back
// where they stood (the joined replies lost them), one a line. The 01 at 7
// lay inside a stored record and stays out.
TEST(UnfiledText, RecordsAsSentWithTheirOwn01sOneALine) {
  const std::wstring received = L"A\x03" L"K~\x02" L"1\x03" L"B~\x02" L"xy\x02" L"0\x03" L"C~\x02";
  const ReceivedRecords split = split_records(received, {L",", L"\r\n", {}});
  ASSERT_EQ(split.unfiled.size(), 3u);
  EXPECT_EQ(unfiled_text(received, split.unfiled, {2, 7, 11, 17, 17}),
            L"A\x03\x01" L"K~\r\n" L"x\x01" L"y\r\n" L"0\x03" L"C~\x01\x01\r\n");
  EXPECT_EQ(unfiled_text(received, split.unfiled, {}), L"A\x03" L"K~\r\nxy\r\n0\x03" L"C~\r\n");
  EXPECT_EQ(unfiled_text(received, {}, {2}), L"");
}

struct SubtotalCase {
  std::string name;
  std::wstring text;
  std::wstring rule;
  std::wstring expected;
  std::wstring field_sep = L",";
  std::wstring record_sep = L"\r\n";
};

void PrintTo(const SubtotalCase& c, std::ostream* os) { *os << c.name; }

class Subtotal : public ::testing::TestWithParam<SubtotalCase> {};

TEST_P(Subtotal, SortsAndMergesTheRecords) {
  const SubtotalCase& c = GetParam();
  EXPECT_EQ(apply_subtotal(c.text, c.rule, c.field_sep, c.record_sep), c.expected);
}

// Columns 4..11, never summed by the rule "12".
const std::wstring kMiddle = L"x,x,x,x,x,x,x,x";

INSTANTIATE_TEST_SUITE_P(
    Download, Subtotal,
    ::testing::Values(
        SubtotalCase{"Example", L"B,x,2\r\nA,y,5\r\nB,z,4\r\n", L"3", L"A,y,5\r\nB,x,6"},
        SubtotalCase{"BlankRuleLeavesTheText", L"B,1\r\nA,2\r\n", L"  ", L"B,1\r\nA,2\r\n"},
        // Column 1 is summed too: the merged key is 14, and the third
        // record no longer matches it.
        SubtotalCase{"TwelveSumsColumnsOneTwoAndTwelve",
                     L"7,1,a," + kMiddle + L",5\r\n7,2,b," + kMiddle + L",6\r\n7,3,c," + kMiddle + L",1\r\n",
                     L"12", L"14,3,a," + kMiddle + L",11\r\n7,3,c," + kMiddle + L",1"},
        SubtotalCase{"ThreeCommaFourSumsColumnsThreeAndFour", L"K,1,2,3,4\r\nK,1,2,3,4\r\n", L" 3,4 ",
                     L"K,1,4,6,4"},
        SubtotalCase{"FirstRecordsFieldsCount", L"A,1\r\nA,2,9\r\nB,1,5\r\nB,2\r\n", L"2,3", L"A,3\r\nB,3,5"},
        SubtotalCase{"SumsWrittenPlain", L"A,2.50\r\nA,1.25\r\nA,abc\r\nB,007\r\n", L"2", L"A,3.75\r\nB,007"},
        SubtotalCase{"KeyIsTheWholeFirstField", L"A,1\r\nAB,2\r\nA,3\r\n", L"2", L"A,4\r\nAB,2"},
        SubtotalCase{"CaseInsensitiveOrderCaseSensitiveMerge", L"C,1\r\na,1\r\nA,2\r\na,3\r\n", L"2",
                     L"a,1\r\nA,2\r\na,3\r\nC,1"},
        // Empty records sort first; the empty key after them is still a key.
        SubtotalCase{"EmptyFirstFieldMergedNotLost", L",x,1\r\nA,z,3\r\n\r\n,y,2\r\n", L"3",
                     L",x,3\r\nA,z,3"},
        SubtotalCase{"NoFinalSeparatorNothingGlued", L"B,1\r\nA,2", L"2", L"A,2\r\nB,1"},
        SubtotalCase{"MultiCharacterSeparators", L"B; 1|A; 2|B; 3|", L"2", L"A; 2|B; 4", L"; ", L"|"},
        SubtotalCase{"EmptyText", L"", L"2", L""}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace kyr::testing
