// The upload against kyrsim: what lands in the terminal's flash (read back
// from the dump, slot by slot), what is refused before the terminal hears
// anything, pre.exe, and the older build's order and padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace kyr::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kFirstSlot = 0x100000;
constexpr std::size_t kKeyBytes = 24;
constexpr std::size_t kSmallSlotLength = 0x41;
constexpr std::size_t kMaxBlockBytes = 4090;

// msg.txt is written in GBK.
const std::string kTooLong = "\xD7\xCA\xC1\xCF\xD7\xDC\xB3\xA4\xB6\xC8\xB3\xAC\xB9\xFD" "128 Byte!";  // 资料总长度超过128 Byte!
std::string flash_full(std::size_t fit, std::size_t given) {  // 资料超出终端容量! 可存 <fit> 笔, 共 <given> 笔
  return "\xD7\xCA\xC1\xCF\xB3\xAC\xB3\xF6\xD6\xD5\xB6\xCB\xC8\xDD\xC1\xBF! \xBF\xC9\xB4\xE6 " + std::to_string(fit) +
         " \xB1\xCA, \xB9\xB2 " + std::to_string(given) + " \xB1\xCA";
}

const std::string kLargeLimitLine = "DUPDUP 1+ I +! ROT 1+ SWAP J@ DUP 700000 < IF >FLASH ELSE DROP THEN ";
const std::string kSmallLimitLine = "DUPDUP 1+ I +! ROT 1+ SWAP J@ DUP 300000 < IF >FLASH ELSE DROP THEN ";

// ---- what the terminal holds -------------------------------------------

std::string unhex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// The flash from the dump's page.<address> lines; bytes never written read FF.
class Flash {
 public:
  explicit Flash(const std::string& dump) {
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.starts_with("page.")) continue;
      const std::size_t equals = line.find('=');
      pages_[static_cast<std::uint32_t>(std::stoul(line.substr(5, equals - 5), nullptr, 16))] =
          unhex(std::string_view(line).substr(equals + 1));
    }
  }
  unsigned char at(std::uint32_t address) const {
    const auto page = pages_.upper_bound(address);
    if (page == pages_.begin()) return 0xFF;
    const auto& [start, bytes] = *std::prev(page);
    return address - start < bytes.size() ? static_cast<unsigned char>(bytes[address - start]) : 0xFF;
  }
  std::string bytes(std::uint32_t address, std::size_t count) const {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char>(at(address + static_cast<std::uint32_t>(i))));
    return out;
  }
  // The address after the last byte written at or past `from`.
  std::uint32_t written_end(std::uint32_t from) const {
    std::uint32_t end = from;
    for (const auto& [start, bytes] : pages_) {
      const std::size_t used = bytes.find_last_not_of('\xFF');
      if (used != std::string::npos && start + used + 1 > end) end = start + static_cast<std::uint32_t>(used) + 1;
    }
    return end;
  }
  bool has_page(std::uint32_t address) const { return pages_.contains(address); }

 private:
  std::map<std::uint32_t, std::string> pages_;
};

// One lookup record: its 24 key bytes and its fields as the terminal keeps
// them (trimmed, an empty one as a space), and the slot it takes.
struct Record {
  std::string key;
  std::vector<std::string> fields;
  std::uint32_t slot = 0;

  // L: the key, each field counted, FF.
  std::size_t length() const {
    return std::accumulate(fields.begin(), fields.end(), kKeyBytes + 1,
                           [](std::size_t sum, const std::string& field) { return sum + 1 + field.size(); });
  }
  std::string text() const {
    std::string out = key;
    for (const std::string& field : fields) out += "|" + field;
    char at[16];
    std::snprintf(at, sizeof at, " @%X", slot);
    return out + at;
  }
};

// UL2's slot walk from 100000: 64 bytes a record, 128 on a 128-byte
// boundary for one over 41 bytes, whose move leaves a 64-byte slot blank.
std::vector<Record> stored_records(const Flash& flash) {
  std::vector<Record> records;
  std::uint32_t j = kFirstSlot;
  for (;;) {
    bool moved = false;
    if (flash.at(j) == 0xFF) {
      if (j % 0x80 == 0 || flash.at(j + 0x40) == 0xFF) break;
      j += 0x40;
      moved = true;
    }
    Record record{.key = flash.bytes(j, kKeyBytes), .slot = j};
    std::uint32_t at = j + kKeyBytes;
    while (flash.at(at) != 0xFF && at - j < 0x80) {
      record.fields.push_back(flash.bytes(at + 1, flash.at(at)));
      at += 1 + flash.at(at);
    }
    if (at - j >= 0x80) {
      ADD_FAILURE() << "no record end in the slot at " << std::hex << j;
      break;
    }
    if (moved) {
      EXPECT_GT(record.length(), kSmallSlotLength) << "a short record left its slot blank: " << record.text();
    }
    records.push_back(record);
    j += record.length() <= kSmallSlotLength ? 0x40 : 0x80;
  }
  EXPECT_LE(flash.written_end(kFirstSlot), j) << "bytes past the last record";
  return records;
}

// The slots the records should take, by UL2's rule.
void place(std::vector<Record>& records) {
  std::uint32_t j = kFirstSlot;
  for (Record& record : records) {
    if (record.length() > kSmallSlotLength && j % 0x80 != 0) j += 0x40;
    record.slot = j;
    j += record.length() <= kSmallSlotLength ? 0x40 : 0x80;
  }
}

void expect_records(const std::vector<Record>& stored, const std::vector<Record>& expected) {
  const std::size_t n = std::min(stored.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (stored[i].text() != expected[i].text()) {
      ADD_FAILURE() << "record " << i << "\n stored:   " << stored[i].text() << "\n expected: " << expected[i].text();
      return;
    }
  }
  EXPECT_EQ(stored.size(), expected.size()) << (stored.size() > n   ? "first extra: " + stored[n].text()
                                                : expected.size() > n ? "first missing: " + expected[n].text()
                                                                      : "");
}

// ---- what the source files say ------------------------------------------

std::string trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string key_of(std::string_view text) {
  std::string key = trim(text);
  key.resize(kKeyBytes, ' ');
  return key;
}

std::vector<std::string> split(std::string_view line, char separator = ',') {
  std::vector<std::string> pieces;
  for (std::size_t end; (end = line.find(separator)) != std::string_view::npos; line.remove_prefix(end + 1))
    pieces.emplace_back(line.substr(0, end));
  pieces.emplace_back(line);
  return pieces;
}

std::string field_of(std::string_view text) {
  std::string field = trim(text);
  return field.empty() ? " " : field;
}

Record record(std::string_view key, std::vector<std::string> fields) { return {key_of(key), std::move(fields)}; }

Record main_record(std::string_view line) {
  const std::vector<std::string> pieces = split(line);
  Record out{key_of(pieces[0]), {}};
  for (std::size_t i = 1; i < pieces.size(); ++i) out.fields.push_back(field_of(pieces[i]));
  return out;
}

// A line whose key is blank or starts with a control or double-byte
// character stays in the prepared copy but builds no record.
bool builds_record(std::string_view line) {
  const std::string key = trim(split(line)[0]);
  return !key.empty() && static_cast<unsigned char>(key[0]) > 31 && static_cast<unsigned char>(key[0]) < 0x80;
}

Record secondary_record(std::string_view line, int file_number) {
  const std::vector<std::string> pieces = split(line);
  return {key_of("x" + std::to_string(file_number) + trim(pieces[0])), {field_of(pieces[1])}};
}

Record end_of_table(std::size_t fields) { return {key_of("x"), std::vector<std::string>(fields, "_")}; }

// The current build's order: by key bytes, ties by the whole line.
std::vector<std::string> sorted_by_key(std::vector<std::string> lines) {
  std::ranges::sort(lines, [](const std::string& a, const std::string& b) {
    const std::string ka = key_of(split(a)[0]), kb = key_of(split(b)[0]);
    return ka != kb ? ka < kb : a < b;
  });
  return lines;
}

// A text file compared line by line, so that a failure names the first
// line that differs rather than printing both files whole.
void expect_same_text(const std::string& actual, const std::string& expected, const std::string& name) {
  const std::vector<std::string> a = split(actual, '\n'), e = split(expected, '\n');
  for (std::size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
    if (a[i] != e[i]) {
      ADD_FAILURE() << name << " line " << i + 1 << "\n is:        " << a[i] << "\n should be: " << e[i];
      return;
    }
  }
  EXPECT_EQ(a.size(), e.size()) << name << " line count";
}

std::string crlf_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// ---- running it ------------------------------------------------------------

class UploadE2E : public ::testing::Test {
 protected:
  UploadE2E() { dir.write("ini/sys.ini", "[System]\r\nYEAR=2026\r\n"); }

  void settings(const std::string& file_section) { dir.write("ini/file.ini", "[File]\r\n" + file_section); }

  // UPLOAD as a command word; the exit status.
  int upload(Sim& sim, const std::string& executable = "termlink_s") {
    auto program = start_program(dir, {.executable = executable, .args = {"UPLOAD"}, .ports = {sim.link()}});
    const auto status = program->wait(60s);
    if (!status) ADD_FAILURE() << "no end: " << program->out() << program->err();
    return status.value_or(-1);
  }

  ProgramDir dir;
};

// The lines after start-up (which ends with the clock line).
std::vector<std::string> operation_lines(const std::string& dump) {
  const auto all = Sim::lines(dump);
  const auto clock =
      std::ranges::find_if(all, [](const std::string& line) { return line.ends_with(" RTC HEX ECHO"); });
  if (clock == all.end()) {
    ADD_FAILURE() << "no start-up clock line:\n" << dump;
    return {};
  }
  return {clock + 1, all.end()};
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::ranges::find(lines, line) != lines.end();
}

// ---- 1. a table of several blocks ------------------------------------------

// A few hundred records in a scrambled order: every sixth has a long name
// (a 128-byte slot, moved when it would start between), every eleventh an
// empty field; and the lines where the order, the key and the trim rules show.
std::vector<std::string> main_lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    const int n = i * 37 % 300;
    char key[8];
    std::snprintf(key, sizeof key, "K%03d", n);
    const std::string number = std::to_string(n);
    if (n % 6 == 0) {
      lines.push_back(std::string(key) + "," + std::string(40 + n % 10, static_cast<char>('a' + n % 26)) + "," + number);
    } else if (n % 11 == 0) {
      lines.push_back(std::string(key) + ",," + number);
    } else {
      lines.push_back(std::string(key) + ", name" + number + " , " + number);
    }
  }
  const std::vector<std::string> special{
      "a,lower a",
      "B,upper b",
      "A1,after A",
      "A-,between",
      "A,upper a",
      "DUP,2",
      "DUP,1",
      "DUP ,0",                                  // same key, the line decides
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ,cut",          // key cut to 24 characters...
      "ABCDEFGHIJKLMNOPQRSTUVWXY0,cut too",      // ...the same key
      "  Lead , spaced  ,  7  ",
      "GBK,\xC6\xB7\xC3\xFB",                    // 品名
      "MAX," + std::string(100, 'm'),            // L = 126, the most a record may have
      "\xD6\xD0\xCE\xC4,no record",              // 中文: a double-byte key
  };
  for (std::size_t i = 0; i < special.size(); ++i) lines.insert(lines.begin() + static_cast<long>(i * 23), special[i]);
  return lines;
}

TEST_F(UploadE2E, TableOfSeveralBlocksLandsSortedInItsSlots) {
  const std::vector<std::string> lines = main_lines();
  const std::vector<std::string> second{"k2, two ,ignored", "k1,one", "K3,three"};
  settings("DATA=main.txt,second.txt\r\nSTART=1\r\nFIELDS=44\r\n");
  std::string main_text = "Code,Name,Qty\r\n" + crlf_text(lines);
  main_text.insert(main_text.find("\r\n", main_text.size() / 2) + 2, "\r\n");  // an empty line
  dir.write("ini/main.txt", main_text);
  dir.write("ini/second.txt", "ID,Text\r\n" + crlf_text(second));

  Sim sim(dir.path(), {.speed = 115200, .flash_type = 8});
  EXPECT_EQ(upload(sim), 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");
  const std::string dump = sim.stop_and_dump();

  const std::vector<std::string> sorted = sorted_by_key(lines);
  const std::vector<std::string> sorted_second = sorted_by_key(second);
  expect_same_text(dir.read("ini/ul_main.txt"), crlf_text(sorted) + "\r\n", "ul_main.txt");
  expect_same_text(dir.read("ini/ul_second.txt"), crlf_text(sorted_second) + "\r\n", "ul_second.txt");

  std::vector<Record> expected;
  for (const std::string& line : sorted) {
    if (builds_record(line)) expected.push_back(main_record(line));
  }
  expected.push_back(end_of_table(16));
  expected.push_back(end_of_table(16));
  for (const std::string& line : sorted_second) expected.push_back(secondary_record(line, 1));
  place(expected);
  std::size_t moved = 0;
  for (std::size_t i = 1; i < expected.size(); ++i) {
    const Record& before = expected[i - 1];
    moved += expected[i].slot != before.slot + (before.length() <= kSmallSlotLength ? 0x40 : 0x80) ? 1 : 0;
  }
  ASSERT_GT(moved, 0u) << "the fixture moves no record";
  expect_records(stored_records(Flash(dump)), expected);

  const std::vector<std::string> sent = operation_lines(dump);
  EXPECT_TRUE(contains(sent, "FXD02 100000 J! ECHO"));
  EXPECT_TRUE(contains(sent, kLargeLimitLine));
  EXPECT_FALSE(contains(sent, kSmallLimitLine));

  // Blocks of whole records, each within the terminal's buffer, one UL1 and
  // one UL2 each.
  const std::vector<std::string> blocks = testsupport::dump_values(dump, "block");
  EXPECT_GE(blocks.size(), 3u);
  EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(sent, std::string("UL1"))), blocks.size());
  EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(sent, std::string("UL2"))), blocks.size());
  for (const std::string& hex : blocks) {
    const std::string block = unhex(hex);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block.back(), '\0');
    EXPECT_LE(block.size() - 1, kMaxBlockBytes);
    std::size_t at = 0;
    while (at + 1 < block.size()) at += 1 + static_cast<unsigned char>(block[at]);
    EXPECT_EQ(at, block.size() - 1) << "a record split between blocks";
  }
}

// ---- 2. refused before the terminal hears of it ----------------------------

struct RefusalCase {
  const char* name;
  int flash_type;
  std::string main;  // ini/main.txt after its header
  std::string msg;
};

constexpr int kShortLines = 32800;

std::string short_key(int i) {
  char key[8];
  std::snprintf(key, sizeof key, "R%05d", i);
  return key;
}

// Past 300000 but well within 700000. From 100000 to 300000 there are 32768
// small slots: A0 takes one, the long A1 skips one to its 128-byte boundary
// and takes two, and 32764 R lines fit.
std::string past_small_area_table() {
  std::string text = "A0,v\r\nA1," + std::string(60, 'w') + "\r\n";
  for (int i = 0; i < kShortLines; ++i) text += short_key(i) + ",v\r\n";
  return text;
}

class UploadRefusalE2E : public UploadE2E, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UploadRefusalE2E, NothingOfTheUploadReachesTheTerminal) {
  const RefusalCase& c = GetParam();
  settings("DATA=main.txt\r\nSTART=1\r\nFIELDS=44\r\n");
  dir.write("ini/main.txt", "Code,Name\r\n" + c.main);
  Sim sim(dir.path(), {.speed = 115200, .flash_type = c.flash_type});
  EXPECT_EQ(upload(sim), 1);
  EXPECT_EQ(dir.msg(), c.msg);

  const std::string dump = sim.stop_and_dump();
  EXPECT_EQ(operation_lines(dump), std::vector<std::string>{});
  EXPECT_EQ(testsupport::dump_values(dump, "block"), std::vector<std::string>{});
  EXPECT_FALSE(Flash(dump).has_page(kFirstSlot));
}

INSTANTIATE_TEST_SUITE_P(
    , UploadRefusalE2E,
    ::testing::Values(
        // L = 127: the key, 102 bytes of field, FF. The text is the record
        // line (key, 01, each field and 01).
        RefusalCase{"record_over_126_bytes", 8, "OK1,fine\r\nLONG," + std::string(101, 'n') + "\r\n",
                    "Error: LONG" + std::string(20, ' ') + "\x01" + std::string(101, 'n') + "\x01\r\n\r\n" +
                        kTooLong + "\r\n"},
        // Given: A0, A1, the R lines and the two end-of-table records.
        RefusalCase{"table_past_the_flash_end", 0, past_small_area_table(),
                    "Error: " + flash_full(2 + 32764, 2 + kShortLines + 2) + "\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UploadE2E, LargeDataAreaTakesTheTableTheSmallOneRefuses) {
  settings("DATA=main.txt\r\nSTART=1\r\nFIELDS=44\r\n");
  dir.write("ini/main.txt", "Code,Name\r\n" + past_small_area_table());
  Sim sim(dir.path(), {.speed = 115200, .flash_type = 8});
  EXPECT_EQ(upload(sim), 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");

  std::vector<Record> expected{record("A0", {"v"}), record("A1", {std::string(60, 'w')})};
  for (int i = 0; i < kShortLines; ++i) expected.push_back(record(short_key(i), {"v"}));
  expected.push_back(end_of_table(16));
  expected.push_back(end_of_table(16));
  place(expected);
  ASSERT_EQ(expected[2 + 32764].slot, 0x300000u);
  expect_records(stored_records(Flash(sim.stop_and_dump())), expected);
}

// ---- 3. pre.exe --------------------------------------------------------------

struct PreCase {
  const char* name;
  std::string ext;
  bool runs;
};

class UploadPreExeE2E : public UploadE2E, public ::testing::WithParamInterface<PreCase> {};

// pre.exe rewrites the table, after a pause the upload must wait out.
void write_pre_exe(const ProgramDir& dir) {
  dir.write("pre.exe",
            "#!/bin/sh\n"
            "sleep 0.5\n"
            "printf 'Code,Name\\r\\nP2,two\\r\\nP1,one\\r\\n' > ini/main.txt\n"
            "echo ran > pre.ran\n");
  std::filesystem::permissions(dir.path() / "pre.exe", std::filesystem::perms::owner_all);
}

TEST_P(UploadPreExeE2E, RunsFirstOnlyWhenExtAsks) {
  const PreCase& c = GetParam();
  settings("DATA=main.txt\r\nSTART=1\r\nFIELDS=44\r\nEXT=" + c.ext + "\r\n");
  dir.write("ini/main.txt", "Code,Name\r\nORIG,kept\r\n");
  write_pre_exe(dir);
  Sim sim(dir.path(), {.speed = 115200, .flash_type = 8});
  EXPECT_EQ(upload(sim), 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");
  EXPECT_EQ(dir.exists("pre.ran"), c.runs);

  std::vector<Record> expected =
      c.runs ? std::vector<Record>{record("P1", {"one"}), record("P2", {"two"})}
             : std::vector<Record>{record("ORIG", {"kept"})};
  expected.push_back(end_of_table(16));
  expected.push_back(end_of_table(16));
  place(expected);
  expect_records(stored_records(Flash(sim.stop_and_dump())), expected);
}

INSTANTIATE_TEST_SUITE_P(, UploadPreExeE2E,
                         ::testing::Values(PreCase{"ext_1_runs_it", "1", true},
                                           PreCase{"ext_0_does_not", "0", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- 4. the header line ------------------------------------------------------

// The current build takes a header only for START=1 exactly, the older one
// for any START but 0: otherwise the first line is a record like the rest.
struct HeaderCase {
  const char* name;
  std::string executable;
  std::string start;
};

class UploadHeaderE2E : public UploadE2E, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(UploadHeaderE2E, FirstLineIsARecordWhenStartAsksForNoHeader) {
  const HeaderCase& c = GetParam();
  settings("DATA=main.txt\r\nSTART=" + c.start + "\r\nFIELDS=44\r\n");
  dir.write("ini/main.txt", "Code,Name\r\nR1,one\r\n");
  Sim sim(dir.path(), {.speed = 115200, .flash_type = 8});
  EXPECT_EQ(upload(sim, c.executable), 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");

  const std::vector<Record> stored = stored_records(Flash(sim.stop_and_dump()));
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored[0].text(), (Record{key_of("Code"), {"Name"}, kFirstSlot}).text());
  EXPECT_EQ(stored[1].text(), (Record{key_of("R1"), {"one"}, kFirstSlot + 0x40}).text());
}

INSTANTIATE_TEST_SUITE_P(, UploadHeaderE2E,
                         ::testing::Values(HeaderCase{"current_build_start_2", "termlink_s", "2"},
                                           HeaderCase{"older_build_start_0", "termlink", "0"}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- 5. the older build ------------------------------------------------------

TEST_F(UploadE2E, OlderBuildOrdersEveryRecordCaseInsensitivelyAndPadsTheLast) {
  settings("DATA=main.txt,second.txt\r\nSTART=2\r\nFIELDS=44\r\nEXT=1\r\n");
  const std::string main_text =
      "CODE,NAME,PRICE\r\nbanana,yellow,3\r\nApple,red,1\r\nzulu,last,0\r\ncherry,dark,2\r\n"
      "Xylo,wood,9\r\napple2,green,4\r\nMango,,5\r\n";
  dir.write("ini/main.txt", main_text);
  dir.write("ini/second.txt", "ID,TEXT\r\nk2,two\r\nK1,one\r\n");
  write_pre_exe(dir);

  Sim sim(dir.path(), {.speed = 115200, .flash_type = 8});
  EXPECT_EQ(upload(sim, "termlink"), 0);
  EXPECT_EQ(dir.msg(), "OK\r\n");
  const std::string dump = sim.stop_and_dump();

  EXPECT_FALSE(dir.exists("pre.ran")) << "the older build has no pre.exe";
  EXPECT_EQ(dir.read("ini/main.txt"), main_text);
  EXPECT_FALSE(dir.exists("ini/ul_main.txt"));
  EXPECT_FALSE(dir.exists("ini/ul_second.txt"));

  // The last record's last field is padded until the record holds 65 bytes
  // before its FF: a 128-byte slot.
  std::vector<Record> expected{
      record("Apple", {"red", "1"}),   record("apple2", {"green", "4"}), record("banana", {"yellow", "3"}),
      record("cherry", {"dark", "2"}), record("Mango", {" ", "5"}),      end_of_table(42),
      record("x1K1", {"one"}),         record("x1k2", {"two"}),          record("Xylo", {"wood", "9"}),
      record("zulu", {"last", "0" + std::string(34, ' ')}),
  };
  place(expected);
  ASSERT_EQ(expected.back().length(), 66u);
  expect_records(stored_records(Flash(dump)), expected);

  const std::vector<std::string> sent = operation_lines(dump);
  EXPECT_TRUE(contains(sent, kSmallLimitLine));
  EXPECT_FALSE(contains(sent, kLargeLimitLine));
  EXPECT_TRUE(contains(sent, "FXD02 100000 J! ECHO"));
}

}  // namespace
}  // namespace kyr::e2e
