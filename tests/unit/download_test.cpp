/*
 * Runs the whole download against a simulated terminal inside a ProgramFixture. A test fills the
 * terminal's plus and regular stores, rewrites ini/file.ini through settings(), and starts the
 * operation by its command word or its button. It then inspects the terminal's transcript of
 * request and clearing lines, the files under data/ and data/bak, msg.txt, the message boxes, the
 * status label and started processes. The clearing line is taken as proof that the terminal was
 * emptied, so many cases check that it is never sent when anything fails to reach the disk. The
 * window's on_do_events hook lets a test look at files or the terminal in the middle of a run.
 */
#include "download/download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/operations.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

using Lines = std::vector<std::string>;

// A record as the terminal keeps it: identifier, fields, trailer.
std::string record(const std::string& id, const std::string& code, int quantity) {
  // With the default settings, id "1", code "A" and quantity 1 end up as the line "A,1," in
  // 1x.txt.
  return id + "\x03" + code + "\x03" + std::to_string(quantity) + "\x03" + "0";
}

class DownloadTest : public ProgramFixture {
 protected:
  // flash_type selects the simulated memory kind and faults injects misbehaviour. Both must reach
  // the base constructor, which builds the simulated terminal.
  explicit DownloadTest(int flash_type = 0, kyrsim::Faults faults = {})
      : ProgramFixture(kyrsim::Options{.flash_type = flash_type, .faults = faults}) {
    port.set_port_number(2);
    port.open();
    state.form.link_up = true;
    state.link.flash_id = flash_type;
    state.link.term_id = 12;
    // FIELDS=44 and RECORD=13,10 are character codes: a comma between fields and CR LF between
    // records.
    settings(L"DATA=goods.txt\r\nFIELDS=44\r\nRECORD=13,10\r\n");
  }

  void settings(const std::wstring& file_section, const std::wstring& more = L"") {
    // The whole file is replaced each time, so a test's own call discards the constructor's
    // section; more appends later sections such as [Download].
    dir.write("ini/file.ini", L"[File]\r\n" + file_section + more);
  }

  // Runs the download as the command word runs it.
  std::optional<ExitStatus> download(const std::wstring& word = L"DOWNLOAD") {
    state.command_line = word;
    // The operation is found as after start-up and run as a command-word start. A command run
    // returns an exit status, while a button run returns nullopt.
    return run([&] { run_operation(state, *operation_for(word, Stage::after_startup), Start::command_word); });
  }

  // Only this line is searched for, because every clearing sequence in DownloadClear starts with
  // it.
  bool cleared() const {
    const Lines& sent = terminal.transcript();
    return std::find(sent.begin(), sent.end(), "FXTOT 0 WW+ ! ECHO") != sent.end();
  }
  std::vector<std::string> files(const std::string& folder) const {
    std::vector<std::string> names;
    // Only regular files are listed, so the bak and download subfolders are left out. The names
    // are sorted so comparisons do not depend on directory order.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / folder)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The stores are fetched block by block; a block of fewer than 31 records
// is a store's last, so a full one costs one more request.
struct BlockCase {
  std::string name;
  int plus_records;
  int records;
  Lines requests;
};

class DownloadBlocks : public DownloadTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(DownloadBlocks, FetchesUntilABlockIsNotFull) {
  // No [File] entry names id 1, so all records go to 1x.txt.
  for (int i = 0; i < GetParam().plus_records; ++i) terminal.add_plus_record(record("1", "P" + std::to_string(i), 1));
  for (int i = 0; i < GetParam().records; ++i) terminal.add_record(record("1", "R" + std::to_string(i), 1));
  EXPECT_EQ(download(), ExitStatus::ok);
  const Lines& sent = terminal.transcript();
  Lines requests;
  for (const std::string& line : sent) {
    // Each request names its block number and then the store: ">DATA+" for the plus store, ">DATA"
    // for the other. With 63 records the blocks hold 31, 31 and 1, so blocks 1 to 3 are requested.
    // An empty store still costs one request.
    if (line.find(">DATA") != std::string::npos) requests.push_back(line);
  }
  EXPECT_EQ(requests, GetParam().requests);
  const int total = GetParam().plus_records + GetParam().records;
  if (total > 0) {
    // Each record is written as one line, so the newline count equals the number of records.
    const std::string text = dir.read("data/1x.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), total);
  }
  EXPECT_TRUE(terminal.records().empty() && terminal.plus_records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadBlocks,
    ::testing::Values(BlockCase{"Empty", 0, 0, {"1 >DATA+", "1 >DATA"}},
                      BlockCase{"Thirty", 0, 30, {"1 >DATA+", "1 >DATA"}},
                      BlockCase{"ThirtyOne", 31, 31, {"1 >DATA+", "2 >DATA+", "1 >DATA", "2 >DATA"}},
                      BlockCase{"SixtyTwoPlusOne", 0, 63, {"1 >DATA+", "1 >DATA", "2 >DATA", "3 >DATA"}}),
    [](const auto& p) { return p.param.name; });

// A barcode may carry a byte 01. With the replies arriving a byte at a time,
// a read ends right after such a byte: the block still runs to its real end,
// the next one is asked for, and nothing is lost before the clearing.
class DownloadSplitReplies : public DownloadTest {
 protected:
  // A regular store of 40 records: the first block is full at 31, so block 2 must be requested.
  DownloadSplitReplies() : DownloadTest(0, kyrsim::Faults{.split_replies = 4096}) {}
};

TEST_F(DownloadSplitReplies, AByteOneInsideARecordDoesNotEndTheBlock) {
  // Record 5 carries a 01 byte inside its code.
  for (int i = 0; i < 40; ++i) terminal.add_record(record("1", i == 5 ? "A\x01" "B" : "R" + std::to_string(i), 1));
  EXPECT_EQ(download(), ExitStatus::ok) << msg();
  const Lines& sent = terminal.transcript();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "2 >DATA"), sent.end());
  const std::string text = dir.read("data/1x.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);
  // As every 01 of a reply, the record's own goes.
  EXPECT_NE(text.find("\r\nAB,1,\r\nR6,1,\r\n"), std::string::npos) << text;
  EXPECT_TRUE(cleared());
}

// The plus store is asked for 256 blocks at most. When the last is full,
// more may wait behind it: the files are written, the terminal keeps
// everything, and the run ends in an error.
TEST_F(DownloadTest, PlusStoreStopsAfterBlock100HexAndKeepsTheTerminalWhenItWasFull) {
  // 256 full blocks, with five records waiting behind them that are never requested.
  for (int i = 0; i < 256 * 31 + 5; ++i) terminal.add_plus_record(record("1", "P" + std::to_string(i), 1));
  EXPECT_EQ(download(), ExitStatus::error);
  const Lines& sent = terminal.transcript();
  // Block numbers are hexadecimal, so block 256 is requested as "100" and "101" never is.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "100 >DATA+"), sent.end());
  EXPECT_EQ(std::find(sent.begin(), sent.end(), "101 >DATA+"), sent.end());
  EXPECT_FALSE(cleared());
  EXPECT_EQ(terminal.plus_records().size(), 256u * 31 + 5);
  const std::string text = dir.read("data/1x.txt");
  // Only the 256 fetched blocks reach the file, and the terminal is not cleared.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256 * 31);
  EXPECT_NE(msg().find("256"), std::string::npos);
}

TEST_F(DownloadTest, PlusStoreEndingInTheLastBlockIsCleared) {
  // The 256th block holds 30 records, which is not full, so the store is known to end there and
  // the terminal is cleared.
  for (int i = 0; i < 256 * 31 - 1; ++i) terminal.add_plus_record(record("1", "P" + std::to_string(i), 1));
  EXPECT_EQ(download(), ExitStatus::ok);
  EXPECT_TRUE(cleared());
}

struct ClearCase {
  std::string name;
  int flash_type;
  std::wstring cltot;
  Lines clear_lines;
};

class DownloadClear : public DownloadTest, public ::testing::WithParamInterface<ClearCase> {
 protected:
  // GetParam is allowed in the constructor of a fixture with WithParamInterface, so the flash type
  // reaches the base fixture.
  DownloadClear() : DownloadTest(GetParam().flash_type) {}
};

TEST_P(DownloadClear, ClearsByFlashTypeUnlessCltotIsZero) {
  terminal.add_record(record("1", "A", 1));
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n" + GetParam().cltot);
  EXPECT_EQ(download(), ExitStatus::ok);
  const Lines& sent = terminal.transcript();
  // Compares the last lines sent with the expected clearing lines. For "Kept" the tail is empty,
  // so the records check below does the work.
  const Lines tail(sent.end() - static_cast<std::ptrdiff_t>(GetParam().clear_lines.size()), sent.end());
  EXPECT_EQ(tail, GetParam().clear_lines);
  // The terminal is empty exactly when clearing lines were sent.
  EXPECT_EQ(terminal.records().empty(), !GetParam().clear_lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadClear,
    ::testing::Values(ClearCase{"Large", 8, L"", {"FXTOT 0 WW+ ! ECHO", "FXD12 700000 WW ! ECHO"}},
                      ClearCase{"Small", 0, L"CLTOT=1\r\n", {"FXTOT 0 WW+ ! ECHO", "FXD12 300000 WW ! ECHO"}},
                      ClearCase{"Kept", 8, L"CLTOT=0\r\n", {}}),
    [](const auto& p) { return p.param.name; });

// Two files, one with a column map and a master look-up: the data file,
// the backup (mapped, without widths) and the summary.
TEST_F(DownloadTest, WritesEachFileAndItsBackup) {
  // ul_ followed by the DATA name is the master file. Its keys A1 and B2 give the names for code
  // 101.
  dir.write("ini/ul_goods.txt", L"A1,Apple,x\r\nB2,Bean,y\r\n\r\n");
  // File 1 becomes stock.txt with the columns Code, the master Name and Qty, and [Download] 1FIX
  // gives its widths 3, 6 and 2. The title "Code" is cut to "Cod" and "Qty" to "Qt", while record
  // B2 becomes "B2 ", "Bean  " and "5 ".
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\nRECORD=13,10\r\n1=stock,1,Code,101,Name,2,Qty\r\n",
           L"[Download]\r\n1FIX=3,6,2\r\n");
  terminal.add_record(record("1", "B2", 5));
  terminal.add_record(record("2", "Z9", 1));
  terminal.add_record(record("1", "A1", 7));
  // A "." in the first field marks the record deleted, so it is dropped and counted nowhere.
  terminal.add_record(record("1", ".", 1));
  EXPECT_EQ(download(), ExitStatus::ok);
  // Id 2 has no entry, so its records go unmapped into 2x.txt.
  EXPECT_EQ(files("data"), (std::vector<std::string>{"2x.txt", "stock.txt"}));
  EXPECT_EQ(dir.read("data/stock.txt"), "CodName  Qt\r\nB2 Bean  5 \r\nA1 Apple 7 \r\n");
  const std::vector<std::string> backups = files("data/bak");
  ASSERT_EQ(backups.size(), 2u);
  // The backups sort by name, and the second one holds stock's mapped text without the widths.
  EXPECT_EQ(dir.read("data/bak/" + backups[1]), "Code,Name,Qty,\r\nB2,Bean,5,\r\nA1,Apple,7,\r\n");
  EXPECT_EQ(dir.read("data/2x.txt"), "Z9,1,\r\n");
}

TEST_F(DownloadTest, ButtonRunShowsWhatArrivedPerFile) {
  terminal.add_record(record("1", "A", 1));
  terminal.add_record(record("1", "B", 1));
  // An empty command line makes this a button run, which reports in one message box instead of an
  // exit status.
  state.command_line.clear();
  EXPECT_EQ(run([&] { run_operation(state, *operation_for(Button::dl), Start::button); }),
            std::nullopt);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, L"下载完成!\r\n1x.txt: 2 笔");
}

// DOWNLOAD# keeps every download: a stamp that is taken moves on a second.
TEST_F(DownloadTest, StampedDownloadsNeverReplaceEachOther) {
  terminal.add_record(record("1", "A", 1));
  // With DOWNLOAD# each run writes a stamped file to data/download. The second run's stamp is
  // already taken, so it moves on a second rather than replacing the first file.
  EXPECT_EQ(download(L"DOWNLOAD#"), ExitStatus::ok);
  terminal.add_record(record("1", "B", 1));
  EXPECT_EQ(download(L"DOWNLOAD#"), ExitStatus::ok);
  const std::vector<std::string> downloads = files("data/download");
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(dir.read("data/download/" + downloads[0]), "A,1,\r\n");
  EXPECT_EQ(dir.read("data/download/" + downloads[1]), "B,1,\r\n");
  EXPECT_EQ(files("data/bak").size(), 2u);
}

// Records that belong to no file (no positive identifier, or no identifier
// at all) are kept as they came in data\bak\unfiled<stamp>.txt before the
// terminal is cleared; deleted records are dropped. The files stay as they
// are.
class DownloadUnfiled : public DownloadTest {
 protected:
  // Ids "A", "0" and "-1", and a record with no 03 at all, belong to no file. The two deleted
  // records have "." or an empty first field and are dropped whatever their id.
  DownloadUnfiled() {
    terminal.add_record(record("1", "A", 1));
    terminal.add_record(record("A", "K1", 2));
    terminal.add_record(record("0", "K2", 3));
    terminal.add_record("-1\x03" "K3\x03" "\xB5\xB5\x03" "0");  // 档, as its bytes
    terminal.add_record("no separator at all");
    terminal.add_record(record("0", ".", 4));  // deleted: dropped
    terminal.add_record("A\x03\x03" "5\x03" "0");  // deleted: dropped
    terminal.add_record(record("1", "B", 5));
  }

  // The unfiled records in arrival order, each exactly as stored, each followed by CR LF: four
  // records in all.
  static constexpr const char* kUnfiled =
      "A\x03" "K1\x03" "2\x03" "0\r\n"
      "0\x03" "K2\x03" "3\x03" "0\r\n"
      "-1\x03" "K3\x03" "\xB5\xB5\x03" "0\r\n"
      "no separator at all\r\n";
};

TEST_F(DownloadUnfiled, CommandRunKeepsThemBeforeTheClearing) {
  std::optional<bool> kept_when_cleared;
  // Captures, at the first event after the clearing line appears, whether the unfiled file already
  // exists, which proves it was written before the clearing.
  window.on_do_events = [&] {
    if (cleared() && !kept_when_cleared) kept_when_cleared = dir.exists("data/bak/unfiled20261206_234925.txt");
  };
  EXPECT_EQ(download(), ExitStatus::ok);
  EXPECT_EQ(msg(), "OK\r\n");
  EXPECT_EQ(dir.read("data/1x.txt"), "A,1,\r\nB,5,\r\n");
  ASSERT_TRUE(dir.exists("data/bak/unfiled20261206_234925.txt")) << ::testing::PrintToString(files("data/bak"));
  EXPECT_EQ(dir.read("data/bak/unfiled20261206_234925.txt"), kUnfiled);
  EXPECT_EQ(kept_when_cleared, true);
  EXPECT_TRUE(cleared());
  EXPECT_EQ(system.told_caller, std::vector<std::wstring>{L"未归档资料 bak/unfiled20261206_234925.txt: 4 笔"});
}

TEST_F(DownloadUnfiled, ButtonRunNamesThemInTheBox) {
  state.command_line.clear();
  // lang_tw switches the box text to the Traditional variant.
  state.lang_tw = true;
  EXPECT_EQ(run([&] { run_operation(state, *operation_for(Button::dl), Start::button); }),
            std::nullopt);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].text, L"下載完成!\r\n1x.txt: 2 筆\r\n未歸檔資料 bak/unfiled20261206_234925.txt: 4 筆");
  EXPECT_EQ(dir.read("data/bak/unfiled20261206_234925.txt"), kUnfiled);
}

// Without a place to keep them the terminal keeps them.
TEST_F(DownloadTest, UnfiledRecordsWithoutABackupFolderStayOnTheTerminal) {
  // Without data/bak the unfiled file cannot be written, so the run fails with an error and sends
  // no clearing line.
  std::filesystem::remove_all(dir.path() / "data/bak");
  terminal.add_record(record("0", "K", 1));
  EXPECT_EQ(download(), ExitStatus::error);
  EXPECT_EQ(msg().substr(0, 23), "Error: data/bak/unfiled");
  EXPECT_FALSE(cleared());
  EXPECT_EQ(terminal.records().size(), 1u);
}

TEST_F(DownloadTest, NothingUnfiledWritesNoUnfiledFile) {
  terminal.add_record(record("1", "A", 1));
  terminal.add_record(record("1", ".", 1));
  EXPECT_EQ(download(), ExitStatus::ok);
  // The only file in bak is file 1's backup.
  EXPECT_EQ(files("data/bak").size(), 1u);
  EXPECT_TRUE(system.told_caller.empty());
}

// Whatever stops a download, the terminal keeps every record that is not
// safely on disk.
struct RefusalCase {
  std::string name;
  std::wstring file_section;
  std::vector<std::string> ids;
  std::string msg_start;
  // The sorted regular files in data/ after the failed run. Settings errors leave only old.txt,
  // while id errors stop after some data files are already written.
  std::vector<std::string> written;  // data/ afterwards
  bool lang_tw = false;
};

class DownloadRefusal : public DownloadTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DownloadRefusal, TerminalKeepsItsRecords) {
  state.lang_tw = GetParam().lang_tw;
  state.code_page = code_page_for(GetParam().lang_tw);
  // A file that exists before the run shows that a refused download removes nothing.
  dir.write("data/old.txt", std::string("old"));
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n" + GetParam().file_section);
  for (const std::string& id : GetParam().ids) terminal.add_record(record(id, "A", 1));
  EXPECT_EQ(download(), ExitStatus::error);
  EXPECT_EQ(msg().substr(0, GetParam().msg_start.size()), GetParam().msg_start);
  EXPECT_FALSE(cleared());
  // Every record stays on the terminal, even when some files were written.
  EXPECT_EQ(terminal.records().size(), GetParam().ids.size());
  EXPECT_EQ(files("data"), GetParam().written);
}

std::vector<std::string> numbered_ids(int count) {
  std::vector<std::string> ids;
  for (int i = 1; i <= count; ++i) ids.push_back(std::to_string(i));
  return ids;
}

// Sorted as strings, so "10x.txt" comes before "2x.txt", matching files().
std::vector<std::string> numbered_files(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(std::to_string(i) + "x.txt");
  std::sort(names.begin(), names.end());
  return names;
}

// A name that leaves data, two ids whose names differ only in case, an id that is not a plain
// number, and 31 ids. Each case appears in both variants, with its message encoded in that
// variant's code page.
INSTANTIATE_TEST_SUITE_P(
    Download, DownloadRefusal,
    ::testing::Values(
        RefusalCase{"NameOutsideData", L"1=../x\r\n", {"1"}, encode(L"Error: [File] 档名无效: 1=../x", CodePage::gbk),
                    {"old.txt"}},
        RefusalCase{"TwoIdsOneName", L"1=A\r\n2=a\r\n", {"1", "2"},
                    encode(L"Error: [File] 档名重复: a (1, 2)", CodePage::gbk), {"old.txt"}},
        RefusalCase{"IdThatIsNoNumber", L"", {"1", "1/../../x"},
                    encode(L"Error: 档案代号无效: 1/../../x", CodePage::gbk), {"1x.txt"}},
        RefusalCase{"ThirtyOneIds", L"", numbered_ids(31), encode(L"Error: 档案超过30个, 未存: 31", CodePage::gbk),
                    numbered_files(30)},
        RefusalCase{"NameOutsideDataTw", L"1=../x\r\n", {"1"}, encode(L"Error: [File] 檔名無效: 1=../x", CodePage::big5),
                    {"old.txt"}, true},
        RefusalCase{"TwoIdsOneNameTw", L"1=A\r\n2=a\r\n", {"1", "2"},
                    encode(L"Error: [File] 檔名重複: a (1, 2)", CodePage::big5), {"old.txt"}, true},
        RefusalCase{"IdThatIsNoNumberTw", L"", {"1", "1/../../x"},
                    encode(L"Error: 檔案代號無效: 1/../../x", CodePage::big5), {"1x.txt"}, true},
        RefusalCase{"ThirtyOneIdsTw", L"", numbered_ids(31), encode(L"Error: 檔案超過30個, 未存: 31", CodePage::big5),
                    numbered_files(30), true}),
    [](const auto& p) { return p.param.name; });

TEST_F(DownloadTest, FileThatCannotBeWrittenLeavesTheRecords) {
  // Removing bak makes file 1's backup impossible to write, so the run fails before clearing.
  std::filesystem::remove_all(dir.path() / "data/bak");
  terminal.add_record(record("1", "A", 1));
  EXPECT_EQ(download(), ExitStatus::error);
  EXPECT_EQ(msg().substr(0, 17), "Error: data/bak/1");
  EXPECT_FALSE(cleared());
}

// The older build looks up the lookup file itself (when [File] 9999 and
// 9998 hold a ","), takes its separators from [File] only and clears the
// small data area.
TEST_F(DownloadTest, OlderBuildLooksUpTheLookupFileAndClearsTheSmallArea) {
  // The older build, with a 9999 line holding a comma, reads ini/goods.txt as the lookup file and
  // uses the [File] comma, ignoring [Download] FIELDS=59. Its header line CODE,NAME never matches
  // a key.
  state.profile = kOlderBuild;
  state.link.flash_id = 8;
  dir.write("ini/goods.txt", L"CODE,NAME\r\nB2,Bean\r\nA1,Apple\r\n");
  settings(L"DATA=goods.txt\r\nSTART=1\r\nFIELDS=44\r\nRECORD=13,10\r\n9999=a,\r\n1=s,1,Code,101,Name\r\n",
           L"[Download]\r\nFIELDS=59\r\n");
  terminal.add_record(record("1", "A1", 3));
  EXPECT_EQ(download(), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/s.txt"), "Code,Name,\r\nA1,Apple,\r\n");
  // Even with flash_id 8 the older build sends the clearing line that DownloadClear expects for
  // the small type.
  EXPECT_EQ(terminal.transcript().back(), "FXD12 300000 WW ! ECHO");
}

// The master lines are the upload's prepared copy, cut with [File] FIELDS;
// the download's own separator, [Download] FIELDS, only joins its output.
TEST_F(DownloadTest, MasterLinesAreCutWithTheSeparatorTheyWereWrittenWith) {
  // The master is written with ';', the character [File] FIELDS=59 names, while [Download]
  // FIELDS=44 puts commas in the output.
  dir.write("ini/ul_goods.txt", L"A1;Apple;x\r\nB2;Bean;y\r\n");
  settings(L"DATA=goods.txt\r\nSTART=0\r\nFIELDS=59\r\nRECORD=13,10\r\n1=stock,1,Code,101,Name,102,Colour,2,Qty\r\n",
           L"[Download]\r\nFIELDS=44\r\n");
  terminal.add_record(record("1", "B2", 5));
  terminal.add_record(record("1", "Q9", 6));
  EXPECT_EQ(download(), ExitStatus::ok);
  // Q9 is not in the master, so both of its master columns come out empty.
  EXPECT_EQ(dir.read("data/stock.txt"), "B2,Bean,y,5,\r\nQ9,,,6,\r\n");
}

// post.exe runs after the files are written and the terminal cleared, when
// EXT ends in "1"; the older build has none.
struct PostCase {
  std::wstring ext;
  const VariantProfile* profile;
  bool runs;
};

class DownloadPost : public DownloadTest, public ::testing::WithParamInterface<PostCase> {
 protected:
  // A separate State carries ScriptedProcesses, which record each started program. It shares the
  // window, port, clock and system with the base fixture.
  DownloadPost() {
    with_hooks.program_dir = dir.path();
    with_hooks.form.link_up = true;
    with_hooks.profile = *GetParam().profile;
  }
  // The fixture runs with this state instead of the base one.
  State& state_for_run() override { return with_hooks; }

  ScriptedProcesses hooks;
  State with_hooks{Devices{window, port, clock, system, hooks}};
};

TEST_P(DownloadPost, RunsLastWhenExtEndsInOne) {
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\nEXT=" + GetParam().ext + L"\r\n");
  terminal.add_record(record("1", "A", 1));
  bool files_there_when_started = false;
  window.on_do_events = [&] {
    // Samples, once post.exe has started, whether the data file exists and the terminal is already
    // empty.
    if (!hooks.started.empty()) files_there_when_started = dir.exists("data/1x.txt") && terminal.records().empty();
  };
  with_hooks.command_line = L"DOWNLOAD";
  EXPECT_EQ(run([&] { run_operation(with_hooks, *operation_for(L"DOWNLOAD", Stage::after_startup), Start::command_word); }),
            ExitStatus::ok);
  ASSERT_EQ(hooks.started.size(), GetParam().runs ? 1u : 0u);
  if (GetParam().runs) {
    EXPECT_EQ(hooks.started[0].first, dir.path() / "post.exe");
    EXPECT_TRUE(files_there_when_started);
  }
}

// "01 " runs, so blanks around EXT are ignored; "10" does not end in 1, and the older build never
// runs post.exe.
INSTANTIATE_TEST_SUITE_P(Download, DownloadPost,
                         ::testing::Values(PostCase{L"1", &kCurrentBuild, true}, PostCase{L"01 ", &kCurrentBuild, true},
                                           PostCase{L"10", &kCurrentBuild, false},
                                           PostCase{L"1", &kOlderBuild, false}));

TEST_F(DownloadTest, EmptyDataEndsBeforeTheTerminalHearsAnything) {
  // Without DATA the run fails on the settings before any line reaches the terminal.
  settings(L"FIELDS=44\r\n");
  terminal.add_record(record("1", "A", 1));
  EXPECT_EQ(download(), ExitStatus::error);
  EXPECT_EQ(msg(), encode(L"Error: ini/file.ini: [File] DATA 未指定资料档\r\n", CodePage::gbk));
  EXPECT_TRUE(terminal.transcript().empty());
}

// The lookup file's name is checked with the rest of the settings, in the
// language's variant.
struct LookupNameCase {
  bool lang_tw;
  std::wstring file_section;
  std::wstring outcome;  // msg.txt's text after "Error: "
};

class DownloadLookupName : public DownloadTest, public ::testing::WithParamInterface<LookupNameCase> {};

TEST_P(DownloadLookupName, EndsBeforeTheTerminalHearsAnything) {
  state.lang_tw = GetParam().lang_tw;
  state.code_page = code_page_for(GetParam().lang_tw);
  settings(GetParam().file_section);
  terminal.add_record(record("1", "A", 1));
  EXPECT_EQ(download(), ExitStatus::error);
  // msg.txt is written in the state's code page, so it is decoded before comparing.
  EXPECT_EQ(decode(msg(), state.code_page), L"Error: " + GetParam().outcome + L"\r\n");
  EXPECT_TRUE(terminal.transcript().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadLookupName,
    ::testing::Values(LookupNameCase{true, L"FIELDS=44\r\n", L"ini/file.ini: [File] DATA 未指定資料檔"},
                      LookupNameCase{false, L"DATA=../x.txt\r\nFIELDS=44\r\n",
                                     L"ini/file.ini: [File] DATA 档名无效: ../x.txt"},
                      LookupNameCase{true, L"DATA=../x.txt\r\nFIELDS=44\r\n",
                                     L"ini/file.ini: [File] DATA 檔名無效: ../x.txt"}));

// The status counts the blocks fetched every 50 blocks, then the records
// of a column-mapped file every 256 from the first on; the Simplified
// variant puts the mapping's count after its words.
struct StatusCase {
  bool lang_tw;
  std::vector<std::wstring> shown;
};

class DownloadStatus : public DownloadTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(DownloadStatus, CountsInTheLanguagesVariant) {
  state.lang_tw = GetParam().lang_tw;
  state.code_page = code_page_for(GetParam().lang_tw);
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\nRECORD=13,10\r\n1=stock,1,Code,2,Qty\r\n");
  // 1550 records are exactly 50 full blocks, so the block count is shown once, at 50, before the
  // last request.
  for (int i = 0; i < 50 * 31; ++i) terminal.add_record(record("1", "R" + std::to_string(i), 1));
  std::vector<std::wstring> shown;
  window.on_do_events = [&] {
    // Each distinct label is recorded once, in the order shown. Mapping progress appears for
    // records 0, 256, and so on up to 1536.
    if (shown.empty() || shown.back() != window.label_text()) shown.push_back(window.label_text());
  };
  EXPECT_EQ(download(), ExitStatus::ok);
  EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadStatus,
    ::testing::Values(StatusCase{false,
                                 {L"下载资料中......", L"50\r\n下载资料中......", L"资料下载中：0",
                                  L"资料下载中：256", L"资料下载中：512", L"资料下载中：768", L"资料下载中：1024",
                                  L"资料下载中：1280", L"资料下载中：1536"}},
                      StatusCase{true,
                                 {L"下載資料中......", L"50\r\n下載資料中......", L"0\r\n下載資料中......",
                                  L"256\r\n下載資料中......", L"512\r\n下載資料中......", L"768\r\n下載資料中......",
                                  L"1024\r\n下載資料中......", L"1280\r\n下載資料中......",
                                  L"1536\r\n下載資料中......"}}));

}  // namespace
}  // namespace kyr::testing
