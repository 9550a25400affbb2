// Site files as they turn up on real PCs, against kyrsim: settings saved by
// another editor (UTF-16, LF or CR line ends), and files that cannot be read
// at all (a FIFO, a device). Every run ends with what the site must know:
// what the terminal stored, or "Error: ..." in msg.txt, never an abort.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace kyr::e2e {
namespace {

using namespace std::chrono_literals;

constexpr double kTerminalId = 12345;

// The text as UTF-16 LE with its byte-order mark, as Notepad saves "Unicode".
std::string utf16le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFFu);
    bytes += static_cast<char>(unit >> 8u);
  }
  return bytes;
}

struct Outcome {
  int status;
  std::string msg;
  std::string dump;
  std::string err;
};

Outcome run(const ProgramDir& dir, const std::string& word, const std::string& records = "") {
  testsupport::TempDir sim_dir;
  SimOptions options{.speed = 115200, .id = kTerminalId, .flash_type = 8};
  if (!records.empty()) {
    sim_dir.write("records.txt", records);
    options.extra = {"--records", (sim_dir.path() / "records.txt").string()};
  }
  Sim sim(sim_dir.path(), options);
  auto program = start_program(dir, {.args = {word}, .ports = {sim.link()}});
  const int status = program->wait(60s).value_or(-1);
  return {status, dir.msg(), sim.stop_and_dump(), program->err()};
}

// ---- settings as editors save them -----------------------------------------

struct SettingsCase {
  std::string name;
  std::string sys_ini;
  std::string user_txt;
  std::string file_ini;
  friend void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsFiles : public ::testing::TestWithParam<SettingsCase> {};

// Every shape reads as the same settings: the terminal stores the message and
// the users, not an empty configuration.
TEST_P(SettingsFiles, ReachTheTerminalAsTheSiteWroteThem) {
  ProgramDir dir;
  dir.write("ini/sys.ini", GetParam().sys_ini);
  dir.write("ini/user.txt", GetParam().user_txt);
  dir.write("ini/file.ini", GetParam().file_ini);
  const Outcome outcome = run(dir, "SYSTEM");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.msg, "OK\r\n");
  EXPECT_EQ(Sim::value(outcome.dump, "message.1"), "\xB2\xD6\xBF\xE2");  // 仓库
  EXPECT_EQ(Sim::value(outcome.dump, "user.1"), "1 4D2 0 50006");
  EXPECT_EQ(Sim::value(outcome.dump, "user.2"), "2 7E8 1 0");
}

const std::string kSysCrLf = "[System]\r\nZOL0=5\r\nYEAR=2026,2036\r\n[Message]\r\n1=\xB2\xD6\xBF\xE2\r\n";
const std::string kUsersCrLf = "id,password,level,shift,counter\r\n1,1234,0,5,6\r\n2,2024,1,0,0\r\n";
const std::string kFileIni = "[File]\r\nFIELDS=44\r\nRECORD=13,10\r\n";

INSTANTIATE_TEST_SUITE_P(
    SystemUpdate, SettingsFiles,
    ::testing::Values(
        SettingsCase{"CrLf", kSysCrLf, kUsersCrLf, kFileIni},
        SettingsCase{"Utf16SysIni",
                     utf16le(u"[System]\r\nZOL0=5\r\nYEAR=2026,2036\r\n[Message]\r\n1=仓库\r\n"), kUsersCrLf,
                     kFileIni},
        SettingsCase{"LfOnly", "[System]\nZOL0=5\nYEAR=2026,2036\n[Message]\n1=\xB2\xD6\xBF\xE2\n",
                     "id,password,level,shift,counter\n1,1234,0,5,6\n2,2024,1,0,0\n",
                     "[File]\nFIELDS=44\nRECORD=13,10\n"},
        SettingsCase{"CrOnly", "[System]\rZOL0=5\rYEAR=2026,2036\r[Message]\r1=\xB2\xD6\xBF\xE2\r",
                     "id,password,level,shift,counter\r1,1234,0,5,6\r2,2024,1,0,0\r", "[File]\rFIELDS=44\rRECORD=13,10\r"},
        SettingsCase{"Utf8MarkUsers", kSysCrLf,
                     "\xEF\xBB\xBFid,password,level,shift,counter\n1,1234,0,5,6\n2,2024,1,0,0\n", kFileIni}),
    [](const auto& p) { return p.param.name; });

// ---- files that cannot be read ---------------------------------------------

struct UnreadableCase {
  std::string name;
  std::string word;
  std::function<void(const ProgramDir&)> arrange;
  friend void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }
};

class UnreadableFile : public ::testing::TestWithParam<UnreadableCase> {};

void fifo(const ProgramDir& dir, const std::string& relative) {
  ASSERT_EQ(::mkfifo((dir.path() / relative).c_str(), 0644), 0);
}

void device(const ProgramDir& dir, const std::string& relative) {
  std::filesystem::create_symlink("/dev/null", dir.path() / relative);
}

// The operation ends with its error in msg.txt (exit 1), never an abort, and
// the terminal keeps its records.
TEST_P(UnreadableFile, EndsTheRunWithItsError) {
  ProgramDir dir;
  dir.write("ini/sys.ini", kSysCrLf);
  dir.write("ini/file.ini", "[File]\r\nDATA=goods.txt\r\nFIELDS=44\r\n1=A,1,code,101,name\r\n");
  dir.write("ini/goods.txt", "A1,Apple\r\n");
  GetParam().arrange(dir);
  const Outcome outcome = run(dir, GetParam().word, "1\x03" "A1\x03" "3*\n");
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_TRUE(outcome.msg.starts_with("Error: ")) << outcome.msg;
  EXPECT_EQ(outcome.err.find("terminate called"), std::string::npos) << outcome.err;
  EXPECT_EQ(Sim::value(outcome.dump, "records"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, UnreadableFile,
    ::testing::Values(
        UnreadableCase{"UserTableIsAFifo", "SYSTEM", [](const ProgramDir& dir) { fifo(dir, "ini/user.txt"); }},
        UnreadableCase{"UserTableIsADevice", "SYSTEM", [](const ProgramDir& dir) { device(dir, "ini/user.txt"); }},
        UnreadableCase{"LookupFileIsAFifo", "UPLOAD", [](const ProgramDir& dir) {
                         std::filesystem::remove(dir.path() / "ini/goods.txt");
                         fifo(dir, "ini/goods.txt");
                       }},
        UnreadableCase{"MasterCopyIsAFifo", "DOWNLOAD", [](const ProgramDir& dir) { fifo(dir, "ini/ul_goods.txt"); }}),
    [](const auto& p) { return p.param.name; });

// A rounding column no site can mean ends the download before anything is
// written or cleared.
TEST(SettingsNumbers, PointBeyond32BitsKeepsTheRecordsOnTheTerminal) {
  ProgramDir dir;
  dir.write("ini/file.ini", "[File]\r\nDATA=goods.txt\r\nFIELDS=44\r\n1=A,1,code\r\n[Batch]\r\nPOINT=66666666666666666666,2\r\n");
  const Outcome outcome = run(dir, "DOWNLOAD", "1\x03" "A1\x03" "3*\n");
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  // 数值超出范围:
  EXPECT_EQ(outcome.msg, "Error: \xCA\xFD\xD6\xB5\xB3\xAC\xB3\xF6\xB7\xB6\xCE\xA7: ini/file.ini [Batch] "
                         "POINT=66666666666666666666,2\r\n");
  EXPECT_EQ(Sim::value(outcome.dump, "records"), "1");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "data/A.txt"));
}

}  // namespace
}  // namespace kyr::e2e
