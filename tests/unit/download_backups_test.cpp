#include "download/backups.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/fakes.h"

namespace kyr::testing {
namespace {

// The virtual clock stands at 2026-12-06, so 31 days ago is
// 2026-11-05.
struct DateCase {
  std::wstring name;
  std::optional<double> date;  // nullopt: not a backup name
};

TEST(BackupDate, ReadFromTheStampOfEitherBackupKind) {
  const std::vector<DateCase> cases = {
      {L"A20261105_120000.txt", 20261105},
      {L"A#12#20261105_120000.txt", 20261105},
      {L"A20261105_120000xxx.txt", 20261105},
      {L"A#20261105_120000XXX.TXT", 20261105},
      {L"20261105_120000xxx.txt", 20261105},
      {L"20261105_120000.txt", 20261105},
      {L"20261105_12000.txt", std::nullopt},
      {L"20261201.txt", std::nullopt},
      {L"A20261105-120000.txt", std::nullopt},
      {L"A2026110x_120000.txt", std::nullopt},
      {L"notes.txt", std::nullopt},
      {L"xxx.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.name));
    EXPECT_EQ(backup_date(c.name), c.date);
  }
}

class PruneTest : public ProgramFixture {
 protected:
  std::filesystem::path bak() const { return dir.path() / "data" / "bak"; }
  void put(const std::string& name) { std::ofstream(bak() / name) << "x"; }
  bool kept(const std::string& name) const { return std::filesystem::exists(bak() / name); }
};

struct PruneCase {
  std::string name;
  bool kept;
};

TEST_F(PruneTest, KeepsThirtyOneDaysOfBothBackupKinds) {
  const std::vector<PruneCase> cases = {
      {"A20261105_000000.txt", true},
      {"A20261104_235959.txt", false},
      {"A#12#20261206_080000.txt", true},
      {"A20261105_000000xxx.txt", true},
      {"A20261104_235959xxx.txt", false},
      {"20261201.txt", true},
      {"notes.txt", true},  // not a backup: the site's own file stays
      {"A20261104_2359.txt", true},
      {"A20200101_000000.dat", true},  // not a text file: not a backup
  };
  for (const auto& c : cases) put(c.name);
  delete_rtn(state);
  for (const auto& c : cases) EXPECT_EQ(kept(c.name), c.kept) << c.name;
}

TEST_F(PruneTest, NoBackupsOrNoFolderIsNothingToDo) {
  delete_rtn(state);
  std::filesystem::remove_all(bak());
  delete_rtn(state);
  EXPECT_EQ(msg(), "<none>");
}

TEST_F(PruneTest, FirstBackupThatCannotGoEndsThePruning) {
  put("0A20200101_000000.txt");
  // A backslash in a name is a folder separator to the program (the site's
  // settings write paths the Windows way), so the file cannot be deleted by
  // that name, even by root.
  put("A\\20200101_000000.txt");
  put("B20200101_000000.txt");
  delete_rtn(state);
  EXPECT_FALSE(kept("0A20200101_000000.txt"));
  EXPECT_TRUE(kept("A\\20200101_000000.txt"));
  EXPECT_TRUE(kept("B20200101_000000.txt"));
  EXPECT_TRUE(window.boxes.empty());
}

TEST_F(PruneTest, ReadOnlyFolderIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root deletes in a read-only folder";
  put("A20200101_000000.txt");
  ::chmod(bak().c_str(), 0555);
  delete_rtn(state);
  ::chmod(bak().c_str(), 0755);
  EXPECT_TRUE(kept("A20200101_000000.txt"));
  EXPECT_TRUE(window.boxes.empty());
}

}  // namespace
}  // namespace kyr::testing
