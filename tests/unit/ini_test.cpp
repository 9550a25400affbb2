/*
 * Tests IniFile's parsing of section and key text in a given code page, its lookups with and
 * without a default, the cut of long values, and loading from disk when the path is missing, a
 * folder or a FIFO. kSample gathers the edge cases that the Lookups table checks one by one.
 * IniCache is checked to parse a file once and to read it again only after clear().
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kyr {
namespace {

const char kSample[] =
    "key=before any section\r\n"
    "; a comment = not a key\r\n"
    "[File]\r\n"
    "DATA = goods.txt , price.txt  \r\n"
    "\tFields\t=\t44\r\n"
    "CLTOT=\r\n"
    "no equals sign here\r\n"
    "Quoted=\"  a b  \"\r\n"
    "Single='x'\r\n"
    "Half=\"x\r\n"
    "Mixed=\"x'\r\n"
    "Lone=\"\r\n"
    "Inner=a\"b\"c\r\n"
    "data=second key of the same name\r\n"
    "Expr=a=b\r\n"
    "[ Batch ]\n"       // LF only, blanks inside the brackets
    "POINT=2,1\n"
    "[FILE]\r\n"
    "EXT=1\r\n"
    "[Empty]\r\n";

class IniSample : public ::testing::Test {
 protected:
  // Each test gets the sample parsed afresh as GBK.
  IniFile ini = IniFile::parse(kSample, CodePage::gbk);
};

TEST_F(IniSample, Lookups) {
  struct Case {
    std::wstring section, key;
    std::optional<std::wstring> value;
  };
  const std::vector<Case> cases = {
      {L"File", L"DATA", L"goods.txt , price.txt"},   // trimmed, first key wins
      {L"file", L"data", L"goods.txt , price.txt"},   // names ignore case
      {L" File ", L" Data ", L"goods.txt , price.txt"},
      {L"FILE", L"FIELDS", L"44"},                    // tabs around name and value
      {L"File", L"CLTOT", L""},                       // empty value, not missing
      {L"File", L"Quoted", L"a b"},                   // quotes off, then blanks
      {L"File", L"Single", L"x"},
      {L"File", L"Half", L"\"x"},                     // quotes must match
      {L"File", L"Mixed", L"\"x'"},
      {L"File", L"Lone", L"\""},
      {L"File", L"Inner", L"a\"b\"c"},
      {L"File", L"Expr", L"a=b"},                     // split at the first "="
      {L"Batch", L"POINT", L"2,1"},
      {L"File", L"EXT", std::nullopt},                // only the first [File] counts
      {L"File", L"missing", std::nullopt},
      {L"File", L"no equals sign here", std::nullopt},
      {L"File", L"; a comment", std::nullopt},
      {L"", L"key", std::nullopt},                    // before any section
      {L"Empty", L"x", std::nullopt},
      {L"Nowhere", L"DATA", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ini.find(c.section, c.key), c.value) << c.section << "/" << c.key;
}

// get falls back on the default only when the section or key is missing; an empty value counts as
// present, and the default's default is empty.
TEST_F(IniSample, DefaultOnlyForMissingKeys) {
  EXPECT_EQ(ini.get(L"File", L"CLTOT", L"dflt"), L"");
  EXPECT_EQ(ini.get(L"File", L"nokey", L"dflt"), L"dflt");
  EXPECT_EQ(ini.get(L"nosection", L"DATA", L"dflt"), L"dflt");
  EXPECT_EQ(ini.get(L"File", L"nokey"), L"");
}

// The 254-byte limit counts bytes in the file's code page, after the quotes are taken off. Trace:
// "a" plus 200 two-byte characters stops at 1 + 126×2 = 253 bytes, since one more character would
// make 255.
TEST(IniFile, ValuesAreCutTo254BytesWithoutSplittingACharacter) {
  struct Case {
    std::string value_bytes;  // as written in the file
    std::wstring expected;
  };
  const std::wstring chinese_127(127, L'中');
  const std::string chinese_200_bytes = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xD6\xD0";
    return s;
  }();
  const std::vector<Case> cases = {
      {std::string(254, 'a'), std::wstring(254, L'a')},
      {std::string(300, 'a'), std::wstring(254, L'a')},
      {"\"" + std::string(300, 'b') + "\"", std::wstring(254, L'b')},  // quotes first
      {chinese_200_bytes, chinese_127},                                // exactly 254 bytes
      {"a" + chinese_200_bytes, L"a" + std::wstring(126, L'中')},       // 253: next would split
      // Built by append: GCC 12 warns falsely about operator+ on this one.
      {std::string(250, 'c').append(4, ' ').append(10, 'd'), std::wstring(250, L'c')},
  };
  for (const auto& c : cases) {
    const IniFile ini = IniFile::parse("[S]\r\nK=" + c.value_bytes + "\r\n", CodePage::gbk);
    EXPECT_EQ(ini.get(L"S", L"K"), c.expected) << c.value_bytes.size();
  }
}

TEST(IniFile, ReadsTheCodePage) {
  // "設" is B3 5D in Big5: its trail byte is "]".
  const IniFile big5 = IniFile::parse("[\xB3\x5D]\r\n\xA4\xA4=\xB9\x71\xB8\xA3\r\n", CodePage::big5);
  EXPECT_EQ(big5.get(L"設", L"中"), L"電腦");

  const IniFile gbk = IniFile::parse("[System]\r\nMSG=\xD6\xD0\r\n", CodePage::gbk);
  EXPECT_EQ(gbk.get(L"system", L"msg"), L"中");

  // A UTF-8 byte-order mark overrides the GBK code page asked for.
  const IniFile bom = IniFile::parse("\xEF\xBB\xBF[System]\nMSG=\xE4\xB8\xAD\n", CodePage::gbk);
  EXPECT_EQ(bom.get(L"System", L"MSG"), L"中");
}

class IniOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs apart, and remove_all clears whatever a previous run
    // left.
    folder = std::filesystem::temp_directory_path() /
             ("ini_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

TEST_F(IniOnDisk, MissingFileIsEmpty) {
  const IniFile ini = IniFile::load(folder / "absent.ini", CodePage::gbk);
  EXPECT_EQ(ini.get(L"File", L"DATA", L"dflt"), L"dflt");
  // Loading a folder also yields an empty file rather than an error.
  EXPECT_EQ(IniFile::load(folder, CodePage::gbk).find(L"File", L"DATA"), std::nullopt);  // a folder
}

TEST_F(IniOnDisk, AFifoReadsAsEmptyWithoutBlocking) {
  const auto fifo = folder / "file.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The load runs on another thread so that a blocking read shows up as a timeout, not a hung
  // test.
  auto loading = std::async(std::launch::async, [&] { return IniFile::load(fifo, CodePage::gbk); });
  if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked on the FIFO";
    // Opening the write end, without blocking, lets a stuck reader go on, so the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // releases the reader
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(loading.get().get(L"File", L"DATA", L"dflt"), L"dflt");
}

TEST_F(IniOnDisk, CacheParsesOnceUntilCleared) {
  const auto path = folder / "file.ini";
  write_bytes(path, "[File]\r\nCLTOT=0\r\n");
  IniCache cache;
  EXPECT_EQ(cache.file(path, CodePage::gbk).get(L"File", L"CLTOT"), L"0");

  write_bytes(path, "[File]\r\nCLTOT=1\r\n");
  // The cache still holds the first parse, so the changed file is not seen until clear().
  EXPECT_EQ(cache.file(path, CodePage::gbk).get(L"File", L"CLTOT"), L"0");
  cache.clear();
  EXPECT_EQ(cache.file(path, CodePage::gbk).get(L"File", L"CLTOT"), L"1");
}

}  // namespace
}  // namespace kyr
