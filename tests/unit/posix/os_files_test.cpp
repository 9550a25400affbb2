// The system's file calls under the portable file helpers: each failure the
// helpers' rules tell apart comes back as its kind, with the system's text.
#include "platform/os_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kyr::os_files {
namespace {

using testsupport::TempDir;

TEST(OsFiles, TellTheKindOfEachFailureWithTheSystemsText) {
  const TempDir dir;
  const std::filesystem::path folder = dir.path();
  dir.write("a.txt", "a");
  dir.write("b.txt", "b");
  // The FIFO is a path that exists yet is neither a folder nor a regular file, so reading it must
  // come back as not_regular_file, with no system text.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::string bytes;
  // This is only a place for copy_synced's out-parameter; no case checks what it ends up holding.
  bool source_failed = false;

  // Each row holds the helper call, the kind it must report and the exact system text, which is
  // empty where the call succeeds.
  struct Case {
    std::string what;
    std::function<Outcome()> call;
    Failure failure;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"read a file", [&] { return read_regular(folder / "a.txt", bytes); }, Failure::none, ""},
      {"read a missing file", [&] { return read_regular(folder / "none.txt", bytes); }, Failure::not_found,
       "No such file or directory"},
      {"read a folder", [&] { return read_regular(folder, bytes); }, Failure::is_folder, "Is a directory"},
      {"read a FIFO", [&] { return read_regular(folder / "fifo", bytes); }, Failure::not_regular_file, ""},
      {"create a taken name", [&] { return create_synced(folder / "a.txt", "x"); }, Failure::exists,
       "File exists"},
      {"create in a missing folder", [&] { return create_synced(folder / "none" / "x.txt", "x"); },
       Failure::not_found, "No such file or directory"},
      {"copy from a folder", [&] { return copy_synced(folder, folder / "c.txt", source_failed); },
       Failure::is_folder, "Is a directory"},
      {"rename onto a taken name without replacing",
       [&] { return rename_new(folder / "a.txt", folder / "b.txt"); }, Failure::exists, "File exists"},
      {"rename a missing file", [&] { return rename_over(folder / "none.txt", folder / "c.txt"); },
       Failure::not_found, "No such file or directory"},
      {"remove a missing file", [&] { return os_files::remove(folder / "none.txt"); }, Failure::not_found,
       "No such file or directory"},
      {"remove a folder", [&] { return os_files::remove(folder); }, Failure::is_folder, "Is a directory"},
      {"flush a missing folder", [&] { return sync_folder(folder / "none"); }, Failure::not_found,
       "No such file or directory"},
      {"flush a folder", [&] { return sync_folder(folder); }, Failure::none, ""},
  };
  // The cases run in list order on one shared folder. Every call after the first read must fail
  // before it changes anything, or the checks after the loop break.
  for (const Case& c : cases) {
    const Outcome outcome = c.call();
    EXPECT_EQ(outcome.failure, c.failure) << c.what << ": " << outcome.text;
    // failed() must be true exactly when the kind is not none.
    EXPECT_EQ(outcome.failed(), c.failure != Failure::none) << c.what;
    EXPECT_EQ(outcome.text, c.text) << c.what;
  }
  // Only the first read succeeds. The later failing reads must leave the shared string as that
  // read filled it.
  EXPECT_EQ(bytes, "a");
  // The refused rename_new onto b.txt must not have replaced it.
  EXPECT_EQ(testsupport::read_file(folder / "b.txt"), "b");
}

}  // namespace
}  // namespace kyr::os_files
