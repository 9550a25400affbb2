// The download against kyrsim: the files it writes (mapped, cut to widths,
// backed up), DOWNLOAD# and the READ merge, and what a failure leaves: every
// record either still on the terminal or whole on disk, nothing written
// outside data/, and an outcome that says what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"

namespace kyr::e2e {
namespace {

using namespace std::chrono_literals;

// The last character of every record the terminal sends; the download drops it.
constexpr char kTrailer = '*';
// ECHO twice (the search), U0115200, the screen line, ID, FLASHID, the clock.
constexpr int kStartupLines = 7;

const std::string kLinkLost = "\xC1\xAC\xCF\xDF\xD2\xE2\xCD\xE2\xD6\xD5\xD6\xB9!";     // 连线意外终止!
const std::string kIdNotNumber = "\xB5\xB5\xB0\xB8\xB4\xFA\xBA\xC5\xCE\xDE\xD0\xA7: ";  // 档案代号无效:
const std::string kTooManyIds =  // 档案超过30个, 未存:
    "\xB5\xB5\xB0\xB8\xB3\xAC\xB9\xFD" "30\xB8\xF6, \xCE\xB4\xB4\xE6: ";
const std::string kBadName = "[File] \xB5\xB5\xC3\xFB\xCE\xDE\xD0\xA7: ";   // [File] 档名无效:
const std::string kSameName = "[File] \xB5\xB5\xC3\xFB\xD6\xD8\xB8\xB4: ";  // [File] 档名重复:

const std::vector<std::string> kClearLines{"FXTOT 0 WW+ ! ECHO", "FXD12 700000 WW ! ECHO"};

// ---- the terminal's stores ---------------------------------------------------

struct Record {
  std::string id;
  std::vector<std::string> fields;
  std::string extra;  // the counter, date and time parts, each after 06

  // As the terminal sends it: the identifier and the fields after 03 each.
  std::string sent() const {
    std::string line = id;
    for (const std::string& field : fields) line += "\x03" + field;
    return line + extra + kTrailer;
  }
};

// A record with its counter, date and time, after the two empty fields the
// terminal puts before them.
Record counted(std::string id, std::vector<std::string> fields, const std::string& counter, const std::string& date,
               const std::string& time) {
  fields.insert(fields.end(), {"", ""});
  return {std::move(id), std::move(fields), "\x06" + counter + "\x06" + date + "\x06" + time};
}

struct Stores {
  std::vector<Record> plus;  // >DATA+, received first
  std::vector<Record> main;  // >DATA
};

std::vector<Record> numbered(const std::string& id, int count, const std::string& prefix) {
  std::vector<Record> records;
  for (int i = 0; i < count; ++i) records.push_back({id, {prefix + std::to_string(i), std::to_string(i % 97)}});
  return records;
}

std::string records_file(const std::vector<Record>& records) {
  std::string text;
  for (const Record& record : records) text += record.sent() + "\n";
  return text;
}

// kyrsim holding the stores; its own files stay out of the program directory.
std::unique_ptr<Sim> start_sim(const testsupport::TempDir& sim_dir, const Stores& stores, SimOptions options = {}) {
  sim_dir.write("records.txt", records_file(stores.main));
  sim_dir.write("plus.txt", records_file(stores.plus));
  options.speed = 115200;
  options.flash_type = 8;
  options.extra.insert(options.extra.end(), {"--records", (sim_dir.path() / "records.txt").string(),
                                             "--plus-records", (sim_dir.path() / "plus.txt").string()});
  return std::make_unique<Sim>(sim_dir.path(), options);
}

// How many records the terminal holds in each store.
struct Held {
  std::size_t main = 0;
  std::size_t plus = 0;
  bool operator==(const Held&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Held& held) {
    return out << "records=" << held.main << " plus_records=" << held.plus;
  }
};

Held held(const std::string& dump) {
  return {std::stoul("0" + Sim::value(dump, "records")), std::stoul("0" + Sim::value(dump, "plus_records"))};
}

// What the terminal heard after the start-up.
std::vector<std::string> download_lines(const std::string& dump) {
  const std::vector<std::string> all = Sim::lines(dump);
  if (all.size() < kStartupLines || !all[kStartupLines - 1].ends_with(" RTC HEX ECHO")) {
    ADD_FAILURE() << "the start-up is not " << kStartupLines << " lines ending with the clock:\n" << dump;
    return {};
  }
  return {all.begin() + kStartupLines, all.end()};
}

// ---- the program directory ------------------------------------------------------

std::vector<std::string> file_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Every file outside data/ with its bytes, but the run's outcome and output.
std::map<std::string, std::string> outside_data(const ProgramDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    const std::string relative = entry.path().lexically_relative(dir.path()).generic_string();
    if (!entry.is_regular_file() || relative.starts_with("data/")) continue;
    if (relative == "msg.txt" || relative == "program.out" || relative == "program.err") continue;
    files[relative] = dir.read(relative);
  }
  return files;
}

// The name of a backup or DOWNLOAD# file: the output name, then the stamp.
bool is_stamped(const std::string& file_name, const std::string& name) {
  static const std::regex stamp(R"(\d{8}_\d{6}\.txt)");
  return file_name.size() > name.size() && file_name.starts_with(name) &&
         std::regex_match(file_name.substr(name.size()), stamp);
}

// The stamped files of a name in a folder of the program directory, in order.
std::vector<std::string> stamped_files(const ProgramDir& dir, const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& file : file_names(dir.path() / folder))
    if (is_stamped(file, name)) found.push_back(folder + "/" + file);
  return found;
}

// A file compared with what it should hold; a failure names the first line
// that differs rather than printing both files whole.
void expect_file(const ProgramDir& dir, const std::string& relative, const std::string& expected) {
  if (!dir.exists(relative)) {
    ADD_FAILURE() << relative << " is missing";
    return;
  }
  const std::string actual = dir.read(relative);
  if (actual == expected) return;
  const auto differs = static_cast<std::size_t>(std::ranges::mismatch(actual, expected).in1 - actual.begin());
  const std::size_t at = differs == 0 ? 0 : actual.rfind('\n', differs - 1) + 1;  // npos + 1 is 0
  const auto line = std::count(actual.begin(), actual.begin() + static_cast<long>(at), '\n') + 1;
  const auto line_at = [at](const std::string& text) { return text.substr(at, text.find('\n', at) - at); };
  ADD_FAILURE() << relative << " (" << actual.size() << " bytes, should be " << expected.size() << ") line " << line
                << "\n is:        " << line_at(actual) << "\n should be: " << line_at(expected);
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// ---- 1. a realistic download ----------------------------------------------------

class DownloadE2E : public ::testing::Test {
 protected:
  DownloadE2E() { dir.write("ini/sys.ini", "[System]\r\nYEAR=2026\r\n"); }

  int run(const std::string& command, Sim& sim) {
    auto program = start_program(dir, {.args = {command}, .ports = {sim.link()}});
    const auto status = program->wait(30s);
    if (!status) ADD_FAILURE() << "no end: " << program->out() << program->err();
    return status.value_or(-1);
  }

  ProgramDir dir;
  testsupport::TempDir sim_dir{"kyr-sim-"};
};

TEST_F(DownloadE2E, WritesMappedAndPlainFilesWithBackupsThenClearsTheTerminal) {
  dir.write("ini/file.ini",
            "[File]\r\nFIELDS=44\r\nRECORD=13,10\r\nDATA=goods.txt\r\nSTART=1\r\nCLTOT=1\r\n"
            "1=stock,1,Code,101,Name,2,Qty,992,No,993,Time\r\n7=notes\r\n"
            "[Download]\r\n1FIX=4,6,3,3,18,0\r\n");
  dir.write("ini/ul_goods.txt", "A1,Apple,red\r\nB22,Banana long,yellow\r\n");
  dir.write("data/stale.txt", "the last download's\r\n");

  Stores stores;
  stores.plus = {counted("1", {"A1", "5"}, "0000A", "07E8030F", "090507"),
                 {"7", {"\xC6\xB7\xC3\xFB", "gbk"}}};  // 品名
  stores.main = {counted("1", {"B22", "12"}, "0000B", "07E8030F", "0A1E00"),
                 {"1", {".", "9"}},                                              // deleted on the terminal
                 counted("7", {"note", "x"}, "0000C", "07E8030F", "0A1E01"),     // no map: no extra parts
                 counted("1", {"Q9", "3"}, "00010", "07E8021E", "000000")};      // not in the master; 30 February
  for (const Record& record : numbered("7", 30, "line")) stores.main.push_back(record);
  auto sim = start_sim(sim_dir, stores);

  EXPECT_EQ(run("DOWNLOAD", *sim), 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");

  const std::string mapped = crlf_lines({"Code,Name,Qty,No,Time,",
                                         "A1,Apple,5,10,2024/3/15 9:05:07,",
                                         "B22,Banana long,12,11,2024/3/15 10:30:00,",
                                         "Q9,,3,16,,"});
  // Widths 4, 6, 3, 3, 18, and 0 for the empty field after the last ",".
  const std::string fixed = crlf_lines({"Code" "Name  " "Qty" "No " "Time              ",
                                        "A1  " "Apple " "5  " "10 " "2024/3/15 9:05:07 ",
                                        "B22 " "Banana" "12 " "11 " "2024/3/15 10:30:00",
                                        "Q9  " "      " "3  " "16 " "                  "});
  std::vector<std::string> note_lines{"\xC6\xB7\xC3\xFB,gbk", "note,x"};
  for (int i = 0; i < 30; ++i) note_lines.push_back("line" + std::to_string(i) + "," + std::to_string(i));
  const std::string notes = crlf_lines(note_lines);

  EXPECT_EQ(file_names(dir.path() / "data"), (std::vector<std::string>{"notes.txt", "stock.txt"}))
      << "the download starts from an empty data folder";
  expect_file(dir, "data/stock.txt", fixed);
  expect_file(dir, "data/notes.txt", notes);
  const auto stock_backups = stamped_files(dir, "data/bak", "stock");
  const auto note_backups = stamped_files(dir, "data/bak", "notes");
  ASSERT_EQ(stock_backups.size(), 1u);
  ASSERT_EQ(note_backups.size(), 1u);
  expect_file(dir, stock_backups[0], mapped);  // the mapped text without widths
  expect_file(dir, note_backups[0], notes);
  EXPECT_EQ(file_names(dir.path() / "data/bak").size(), 2u);

  const std::string dump = sim->stop_and_dump();
  EXPECT_EQ(held(dump), (Held{0, 0}));
  std::vector<std::string> expected_lines{"HEX ECHO", "1 >DATA+", "1 >DATA", "2 >DATA"};
  expected_lines.insert(expected_lines.end(), kClearLines.begin(), kClearLines.end());
  EXPECT_EQ(download_lines(dump), expected_lines);
}

// A barcode may carry a byte 01. kyrsim sends every reply a byte at a time,
// 20 ms apart, so a read ends right after the record's 01: the block still
// runs to its end and the next one is asked for before anything is cleared.
TEST_F(DownloadE2E, AByteOneInsideARecordDoesNotEndASplitBlock) {
  dir.write("ini/file.ini", "[File]\r\nFIELDS=44\r\nRECORD=13,10\r\nDATA=goods.txt\r\n1=stock\r\n");
  const std::string letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Stores stores;
  std::string expected;
  for (std::size_t i = 0; i < 35; ++i) {
    const std::string field = i == 8 ? "k\x01m" : letters.substr(i, 1);
    stores.main.push_back({"1", {field}});
    expected += (i == 8 ? "km" : field) + "\r\n";  // as every 01 of a reply, the record's own goes
  }
  auto sim = start_sim(sim_dir, stores, {.extra = {"--split", "4096"}});

  EXPECT_EQ(run("DOWNLOAD", *sim), 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");
  expect_file(dir, "data/stock.txt", expected);
  const std::string dump = sim->stop_and_dump();
  std::vector<std::string> expected_lines{"HEX ECHO", "1 >DATA+", "1 >DATA", "2 >DATA"};
  expected_lines.insert(expected_lines.end(), kClearLines.begin(), kClearLines.end());
  EXPECT_EQ(download_lines(dump), expected_lines);
  EXPECT_EQ(held(dump), (Held{0, 0}));
}

// Records that belong to no file (no positive identifier, no identifier at
// all) are kept byte for byte in data/bak/unfiled<stamp>.txt before the
// terminal is cleared; deleted records go; the data files are as ever.
TEST_F(DownloadE2E, RecordsOfNoFileAreKeptBeforeTheClearing) {
  dir.write("ini/file.ini", "[File]\r\nFIELDS=44\r\nRECORD=13,10\r\nDATA=goods.txt\r\n1=stock\r\n");
  Stores stores;
  stores.plus = {{"A", {"K1", "2"}}, {"1", {"a", "1"}}};
  stores.main = {{"0", {"K2", "\xC6\xB7"}},  // 品, as its GBK bytes
                 {"-1", {"K3"}},
                 {"no separator", {}},
                 {"0", {".", "4"}},  // deleted
                 {"A", {"", "5"}},   // deleted
                 {"1", {"b", "2"}}};
  auto sim = start_sim(sim_dir, stores);

  auto program = start_program(dir, {.args = {"DOWNLOAD"}, .ports = {sim->link()}});
  ASSERT_EQ(program->wait(30s), 0) << program->out() << program->err();
  EXPECT_EQ(dir.msg(), "OK\r\n");
  expect_file(dir, "data/stock.txt", "a,1\r\nb,2\r\n");
  const auto unfiled = stamped_files(dir, "data/bak", "unfiled");
  ASSERT_EQ(unfiled.size(), 1u) << ::testing::PrintToString(file_names(dir.path() / "data/bak"));
  // Beside the "OK", the calling program is told where they went.
  EXPECT_NE(program->err().find(unfiled[0].substr(5) + ": 4 "), std::string::npos) << program->err();
  expect_file(dir, unfiled[0],
              "A\x03K1\x03" "2*\r\n"
              "0\x03K2\x03\xC6\xB7*\r\n"
              "-1\x03K3*\r\n"
              "no separator*\r\n");
  EXPECT_EQ(held(sim->stop_and_dump()), (Held{0, 0}));
}

// ---- 2. DOWNLOAD# twice, then READ ------------------------------------------------

class DownloadStampedE2E : public DownloadE2E {
 protected:
  DownloadStampedE2E() {
    dir.write("ini/file.ini",
              "[File]\r\nFIELDS=44\r\nRECORD=13,10\r\nDATA=goods.txt\r\nSTART=1\r\n1=stock,1,Code,2,Qty\r\n");
    dir.write("data/stock.txt", "old\r\n");
  }

  void download_stamped(const Stores& stores) {
    testsupport::TempDir run_dir("kyr-sim-");
    auto sim = start_sim(run_dir, stores);
    EXPECT_EQ(run("DOWNLOAD#", *sim), 0);
    EXPECT_EQ(dir.msg(), "OK\r\n");
    EXPECT_EQ(held(sim->stop_and_dump()), (Held{0, 0}));
  }

  int read(const std::string& fake_time) {
    auto program = start_program(dir, {.args = {"READ1"}, .ports = {}, .fake_time = fake_time});
    return program->wait(20s).value_or(-1);
  }
};

TEST_F(DownloadStampedE2E, DownloadsKeepApartThenReadMergesThem) {
  download_stamped({{}, {{"1", {"A1", "5"}}, {"1", {"A2", "6"}}}});
  download_stamped({{{"1", {"B1", "7"}}}, {}});
  const auto downloads = stamped_files(dir, "data/download", "stock");
  ASSERT_EQ(downloads.size(), 2u) << "the second download must not replace the first";
  expect_file(dir, downloads[0], "Code,Qty,\r\nA1,5,\r\nA2,6,\r\n");
  expect_file(dir, downloads[1], "Code,Qty,\r\nB1,7,\r\n");
  expect_file(dir, "data/stock.txt", "old\r\n");  // DOWNLOAD# leaves the data file

  // A later day: the merge's backup cannot take a download's name (see below).
  ASSERT_EQ(read("2030-06-01 12:00:00"), 0) << dir.msg();
  EXPECT_EQ(dir.msg(), "OK\r\n");
  const std::string merged = "Code,Qty,\r\nA1,5,\r\nA2,6,\r\nB1,7,\r\n\r\n";
  expect_file(dir, "data/stock.txt", merged);
  EXPECT_EQ(file_names(dir.path() / "data/download"), std::vector<std::string>{});
  // Each download's backup, the merged text's, the old data file's.
  EXPECT_EQ(stamped_files(dir, "data/bak", "stock").size(), 3u);
  EXPECT_EQ(file_names(dir.path() / "data/bak").size(), 4u);
  expect_file(dir, "data/bak/stock20300601_120000.txt", merged);
  expect_file(dir, "data/bak/stock20300601_120000xxx.txt", "old\r\n");
}

// Without title lines (START=0) the first line of every download file is a
// record, and the merge keeps it.
TEST_F(DownloadStampedE2E, WithoutTitleLinesReadKeepsEveryRecord) {
  dir.write("ini/file.ini",
            "[File]\r\nFIELDS=44\r\nRECORD=13,10\r\nDATA=goods.txt\r\nSTART=0\r\n1=stock,1,Code,2,Qty\r\n");
  download_stamped({{}, {{"1", {"A1", "5"}}}});
  download_stamped({{}, {{"1", {"B1", "7"}}, {"1", {"B2", "8"}}}});
  const auto downloads = stamped_files(dir, "data/download", "stock");
  ASSERT_EQ(downloads.size(), 2u);
  expect_file(dir, downloads[1], "B1,7,\r\nB2,8,\r\n");

  ASSERT_EQ(read("2030-06-01 12:00:00"), 0) << dir.msg();
  EXPECT_EQ(dir.msg(), "OK\r\n");
  expect_file(dir, "data/stock.txt", "A1,5,\r\nB1,7,\r\nB2,8,\r\n\r\n");
  EXPECT_EQ(file_names(dir.path() / "data/download"), std::vector<std::string>{});
}

// A READ in the same second as the download's backup (a script running READ
// right after DOWNLOAD#): the merge's backup moves on to the next free
// second instead of stopping after data/stock.txt was replaced.
TEST_F(DownloadStampedE2E, ReadInTheSecondOfTheDownloadsBackupMerges) {
  download_stamped({{}, {{"1", {"A1", "5"}}}});
  const auto backups = stamped_files(dir, "data/bak", "stock");
  ASSERT_EQ(backups.size(), 1u);
  const std::string stamp = backups[0].substr(std::string("data/bak/stock").size(), 15);  // yyyymmdd_hhmmss
  const std::string second = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
                             stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);

  EXPECT_EQ(read(second), 0) << dir.msg();
  EXPECT_EQ(dir.msg(), "OK\r\n");
  expect_file(dir, "data/stock.txt", "Code,Qty,\r\nA1,5,\r\n\r\n");
  EXPECT_EQ(file_names(dir.path() / "data/download"), std::vector<std::string>{});
  expect_file(dir, backups[0], "Code,Qty,\r\nA1,5,\r\n");  // the download's backup stays as it was
}

// ---- 3. faults ----------------------------------------------------------------------

constexpr const char* kFaultSettings = "[File]\r\nFIELDS=44\r\nRECORD=13,10\r\nDATA=goods.txt\r\nSTART=1\r\n";

struct FaultCase {
  const char* name;
  std::string entries;  // [File] <id>=<name> lines
  std::map<std::string, std::string> names;  // id -> output name; others "<id>x"
  Stores stores;
  int answered = -1;  // download lines the terminal answers; -1: all
  std::string last_heard;  // the last line the terminal heard, when it matters
  enum class Disk { as_is, no_bak_folder, full } disk = Disk::as_is;
  bool cleared = false;  // the terminal forgets its records
  std::string msg;       // how msg.txt goes on after "Error: "
  bool paced = false;    // kyrsim at the line rate
};

// The files a download of name-only entries stores: each record's fields
// joined by ",", each line ended by CR LF, the plus store first.
std::map<std::string, std::string> expected_files(const FaultCase& c) {
  std::map<std::string, std::string> files;
  for (const auto* store : {&c.stores.plus, &c.stores.main}) {
    for (const Record& record : *store) {
      const auto named = c.names.find(record.id);
      std::string line;
      for (const std::string& field : record.fields) line += (line.empty() ? "" : ",") + field;
      files[(named != c.names.end() ? named->second : record.id + "x") + ".txt"] += line + "\r\n";
    }
  }
  return files;
}

// A data folder holds the file of the last download until a new one is ready.
const std::string kStaleData = "the last download's\r\n";

// One fault run: a program directory, kyrsim, the program.
struct FaultRun {
  explicit FaultRun(const FaultCase& c) : fault(c) {
    dir.write("ini/sys.ini", "[System]\r\nYEAR=2026\r\n");
    dir.write("ini/file.ini", kFaultSettings + c.entries);
    dir.write("data/stale.txt", kStaleData);
    if (c.disk == FaultCase::Disk::no_bak_folder) std::filesystem::remove(dir.path() / "data/bak");
    SimOptions options;
    if (c.answered >= 0) options.silent_after = kStartupLines + c.answered;
    options.pace = c.paced;
    sim = start_sim(sim_dir, c.stores, options);
    before = outside_data(dir);
  }

  void start() {
    RunOptions options{.args = {"DOWNLOAD"}, .ports = {sim->link()}};
    if (fault.disk == FaultCase::Disk::full) {
      // A file system that takes 8 KB a file, failing a write beyond with
      // EFBIG as a full one does with ENOSPC. An absolute name replaces the
      // folder start_program puts before it.
      options.executable = "/bin/sh";
      options.args = {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\"", (bin_dir() / "termlink_s").string(),
                      "DOWNLOAD"};
    }
    program = start_program(dir, options);
  }

  const FaultCase& fault;
  ProgramDir dir;
  testsupport::TempDir sim_dir{"kyr-sim-"};
  std::unique_ptr<Sim> sim;
  std::map<std::string, std::string> before;
  std::unique_ptr<Process> program;
};

// Nothing lost, nothing outside data/, no piece of a file anywhere.
void expect_nothing_lost(const FaultRun& run, const std::string& dump, bool cleared) {
  const FaultCase& c = run.fault;
  const ProgramDir& dir = run.dir;
  const std::map<std::string, std::string> files = expected_files(c);

  if (cleared) {
    EXPECT_EQ(held(dump), (Held{0, 0})) << "the terminal keeps records it should have cleared";
    for (const auto& [file, text] : files) {
      expect_file(dir, "data/" + file, text);
      const std::string name = file.substr(0, file.size() - 4);
      const auto backups = stamped_files(dir, "data/bak", name);
      ASSERT_EQ(backups.size(), 1u) << "backups of " << name;
      expect_file(dir, backups[0], text);
    }
  } else {
    EXPECT_EQ(held(dump), (Held{c.stores.main.size(), c.stores.plus.size()})) << "records left the terminal";
  }

  // Whatever the run wrote is whole: a data file, a backup.
  for (const std::string& file : file_names(dir.path() / "data")) {
    const auto expected = files.find(file);
    if (file == "stale.txt") {
      expect_file(dir, "data/stale.txt", kStaleData);
    } else if (expected == files.end()) {
      ADD_FAILURE() << "unexpected data/" << file;
    } else {
      expect_file(dir, "data/" + file, expected->second);
    }
  }
  for (const std::string& file : file_names(dir.path() / "data/bak")) {
    const auto expected = std::ranges::find_if(files, [&file](const auto& entry) {
      return is_stamped(file, entry.first.substr(0, entry.first.size() - 4));
    });
    if (expected == files.end()) {
      ADD_FAILURE() << "unexpected data/bak/" << file;
    } else {
      expect_file(dir, "data/bak/" + file, expected->second);
    }
  }
  EXPECT_EQ(file_names(dir.path() / "data/download"), std::vector<std::string>{});
  EXPECT_EQ(outside_data(dir), run.before) << "a file outside data/ was written";
}

class DownloadFaultE2E : public ::testing::Test {};

std::vector<FaultCase> fault_cases() {
  using Disk = FaultCase::Disk;
  const std::string stock = "1=stock\r\n2=notes\r\n";
  const std::map<std::string, std::string> names{{"1", "stock"}, {"2", "notes"}};
  const Stores plus_of_three_blocks{numbered("1", 70, "p"), numbered("2", 5, "m")};
  const Stores main_of_three_blocks{numbered("2", 5, "p"), numbered("1", 70, "m")};
  const Stores main_of_two_blocks{numbered("2", 5, "p"), numbered("1", 40, "m")};
  // Some 30 KB for stock.txt.
  const Stores large{{}, numbered("1", 900, "a long enough field to fill the disk ")};

  std::vector<Record> thirty_one;
  for (int id = 1; id <= 31; ++id) thirty_one.push_back({std::to_string(id), {"v" + std::to_string(id)}});

  return {
      {.name = "link_lost_in_the_plus_store", .entries = stock, .names = names, .stores = plus_of_three_blocks,
       .answered = 2, .last_heard = "2 >DATA+", .msg = kLinkLost + "\r\n"},
      {.name = "link_lost_in_the_main_store", .entries = stock, .names = names, .stores = main_of_three_blocks,
       .answered = 3, .last_heard = "2 >DATA", .msg = kLinkLost + "\r\n"},
      {.name = "link_lost_before_the_clearing", .entries = stock, .names = names, .stores = main_of_two_blocks,
       .answered = 4, .last_heard = kClearLines[0], .msg = kLinkLost + "\r\n"},
      {.name = "link_lost_in_the_clearing", .entries = stock, .names = names, .stores = main_of_two_blocks,
       .answered = 5, .last_heard = kClearLines[1], .cleared = true, .msg = kLinkLost + "\r\n"},
      {.name = "no_backup_folder", .entries = stock, .names = names, .stores = main_of_two_blocks,
       .disk = Disk::no_bak_folder, .msg = "data/bak/stock"},
      {.name = "full_disk", .entries = stock, .names = names, .stores = large, .disk = Disk::full,
       .msg = "data/stock.txt: "},
      {.name = "identifier_not_a_number", .entries = stock, .names = names,
       .stores = {{{"1/../../x", {"evil", "1"}}}, {{"1", {"a", "1"}}, {"1/../../x", {"b", "2"}}}},
       .msg = kIdNotNumber + "1/../../x\r\n"},
      {.name = "name_outside_data", .entries = "1=stock\r\n2=../evil\r\n", .names = {{"1", "stock"}},
       .stores = {{}, {{"1", {"a", "1"}}, {"2", {"b", "2"}}}}, .msg = kBadName + "2=../evil\r\n"},
      {.name = "two_identifiers_one_name", .entries = "1=stock\r\n2=STOCK\r\n", .names = {{"1", "stock"}},
       .stores = {{}, {{"1", {"a", "1"}}, {"2", {"b", "2"}}}}, .msg = kSameName + "STOCK (1, 2)\r\n"},
      {.name = "thirty_one_identifiers", .stores = {{}, thirty_one}, .msg = kTooManyIds + "31\r\n"},
  };
}

// The link-lost cases each wait out the link's time-out (10 s): all cases
// run side by side, each in its own directory with its own kyrsim.
TEST_F(DownloadFaultE2E, EveryRecordStaysOnTheTerminalOrIsWholeOnDisk) {
  const std::vector<FaultCase> cases = fault_cases();
  std::vector<std::unique_ptr<FaultRun>> runs;
  for (const FaultCase& c : cases) runs.push_back(std::make_unique<FaultRun>(c));
  for (auto& run : runs) run->start();

  for (auto& run : runs) {
    const FaultCase& c = run->fault;
    SCOPED_TRACE(c.name);
    const auto status = run->program->wait(60s);
    EXPECT_EQ(status, 1) << run->program->out() << run->program->err();
    const std::string msg = run->dir.msg();
    EXPECT_TRUE(msg.starts_with("Error: " + c.msg)) << msg;
    const std::string dump = run->sim->stop_and_dump();
    if (!c.last_heard.empty()) {
      const auto heard = download_lines(dump);
      EXPECT_EQ(heard.empty() ? "" : heard.back(), c.last_heard) << "the fault is not where the case puts it";
    }
    expect_nothing_lost(*run, dump, c.cleared);
  }
}

// ---- 4. closed in the middle of the reception ----------------------------------------

TEST_F(DownloadFaultE2E, SigtermInTheReceptionClosesWithoutTouchingTerminalOrData) {
  // Some 30 KB at the paced line rate: two to three seconds.
  const FaultCase c{.name = "sigterm", .entries = "1=stock\r\n", .names = {{"1", "stock"}},
                    .stores = {{}, numbered("1", 900, "a field that makes the reception take a while ")},
                    .paced = true};
  FaultRun run(c);
  run.start();
  ASSERT_TRUE(run.program->wait_for_output("status: \xE4\xB8\x8B\xE8\xBD\xBD\xE8\xB5\x84\xE6\x96\x99\xE4\xB8\xAD", 30s))
      << run.program->out();  // 下载资料中
  std::this_thread::sleep_for(700ms);
  run.program->signal(SIGTERM);
  EXPECT_EQ(run.program->wait(30s), 2) << run.program->err();
  EXPECT_EQ(run.dir.msg(), "CLOSE\r\n");

  const std::string dump = run.sim->stop_and_dump();
  const auto heard = download_lines(dump);
  // 900 records are 30 blocks.
  const auto blocks_asked =
      std::ranges::count_if(heard, [](const std::string& line) { return line.ends_with(" >DATA"); });
  EXPECT_GT(blocks_asked, 0) << "the signal came before the reception";
  EXPECT_LT(blocks_asked, 30) << "the signal came after the reception";
  EXPECT_EQ(std::ranges::count(heard, kClearLines[0]), 0);
  expect_nothing_lost(run, dump, false);
}

}  // namespace
}  // namespace kyr::e2e
