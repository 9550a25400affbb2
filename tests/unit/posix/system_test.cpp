// The program's place in the system: language, folder, running twin, ending,
// started programs, close signals and the calendar of the real clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "tests/unit/support/scoped_env.h"

namespace kyr {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnv;

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  // mkdtemp fills in the X's inside pattern itself, so the string must be writable, and the path
  // is taken from what mkdtemp returns.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kyr-posix-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a cleanup failure from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A null field unsets that variable for the case. expected is the code default_language must
// return.
struct LanguageCase {
  const char* kyr_lang;
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  int expected;
};

// KYR_LANG wins when it is a number, and 1041 comes back as given. Otherwise the first non-empty
// of LC_ALL, LC_MESSAGES and LANG decides: zh_TW gives 1028, zh_CN gives 2052, and anything else
// or nothing gives 1033. So "chinese" falls through to LANG zh_TW and gives 1028.
TEST(PosixSystem, LanguageFromKyrLangElseTheLocale) {
  const std::vector<LanguageCase> cases = {
      {nullptr, nullptr, nullptr, "zh_TW.UTF-8", 1028},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 2052},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", 1033},
      {nullptr, nullptr, nullptr, nullptr, 1033},
      {nullptr, "zh_TW.Big5", nullptr, "zh_CN.UTF-8", 1028},        // LC_ALL first
      {nullptr, nullptr, "zh_CN.GBK", "zh_TW.UTF-8", 2052},         // then LC_MESSAGES
      {nullptr, "", "", "zh_TW", 1028},                             // empty counts as unset
      {"1028", nullptr, nullptr, "en_US.UTF-8", 1028},
      {"2052", nullptr, nullptr, "zh_TW.UTF-8", 2052},
      {"1041", nullptr, nullptr, "zh_TW.UTF-8", 1041},
      {"chinese", nullptr, nullptr, "zh_TW.UTF-8", 1028},           // not a number
      {nullptr, nullptr, nullptr, "zh_HK.UTF-8", 1033},
  };
  // One object serves every case, so the environment is read at each call, not at construction.
  const PosixSystem system;
  for (const LanguageCase& c : cases) {
    // ScopedEnv puts back each variable when the iteration ends, so one case cannot leak into the
    // next.
    const ScopedEnv kyr_lang("KYR_LANG", c.kyr_lang), lc_all("LC_ALL", c.lc_all),
        lc_messages("LC_MESSAGES", c.lc_messages), lang("LANG", c.lang);
    EXPECT_EQ(system.default_language(), c.expected)
        << (c.kyr_lang ? c.kyr_lang : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
        << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(PosixSystem, ProgramDirIsKyrHomeElseTheExecutablesFolder) {
  const TempDir home;
  {
    const ScopedEnv env("KYR_HOME", home.path().c_str());
    EXPECT_EQ(PosixSystem().program_dir(), home.path());
  }
  const ScopedEnv env("KYR_HOME", nullptr);
  // Without KYR_HOME the folder is the one holding the running executable, as the kernel's
  // /proc/self/exe link names it.
  EXPECT_EQ(PosixSystem().program_dir(), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(PosixSystem, OneInstancePerProgramDirectory) {
  const TempDir home, other_home, runtime;
  const ScopedEnv env("KYR_HOME", home.path().c_str());
  // Where a lock file used to go: a planted link there must stay untouched.
  const fs::path target = runtime.path() / "target";
  // The link points at a name that does not exist. Since target must still be absent at the end,
  // nothing followed the link or wrote through it.
  fs::create_symlink(target, runtime.path() / "planted.lock");
  // The runtime and temp locations both point at the folder that holds the planted link.
  const ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
  const ScopedEnv tmp("TMPDIR", runtime.path().c_str());

  // The instance sits in an optional so it can be destroyed mid-test, which gives up its claim.
  std::optional<PosixSystem> first(std::in_place);
  EXPECT_FALSE(first->another_instance_running());
  EXPECT_FALSE(first->another_instance_running());  // its own claim is no twin
  // A second instance for the same folder sees the first one's claim.
  EXPECT_TRUE(PosixSystem().another_instance_running());
  {
    // A different program folder is a separate claim: the second instance holds it, and a third
    // for that folder sees it.
    const ScopedEnv elsewhere("KYR_HOME", other_home.path().c_str());
    PosixSystem second;
    EXPECT_FALSE(second.another_instance_running());
    EXPECT_TRUE(PosixSystem().another_instance_running());
  }
  // The claim creates no file anywhere, so nothing can be left behind.
  EXPECT_TRUE(fs::is_empty(home.path()));
  EXPECT_TRUE(fs::is_empty(other_home.path()));
  std::vector<fs::path> in_runtime(fs::directory_iterator(runtime.path()), fs::directory_iterator{});
  EXPECT_EQ(in_runtime, std::vector<fs::path>{runtime.path() / "planted.lock"});
  EXPECT_FALSE(fs::exists(target));

  // Once the holder is destroyed, a new instance for the same folder finds no claim.
  first.reset();
  EXPECT_FALSE(PosixSystem().another_instance_running());
}

TEST(PosixSystem, TheClaimFollowsTheFolderNotItsSpelling) {
  const TempDir home;
  const fs::path link = home.path() / "link";
  fs::create_directory(home.path() / "real");
  fs::create_directory_symlink(home.path() / "real", link);
  const ScopedEnv env("KYR_HOME", (home.path() / "real").c_str());
  PosixSystem first;
  EXPECT_FALSE(first.another_instance_running());
  const ScopedEnv by_link("KYR_HOME", link.c_str());
  // The second instance reaches the same folder through the symlink and still counts as its twin.
  EXPECT_TRUE(PosixSystem().another_instance_running());
}

TEST(PosixSystem, AProgramFolderThatCannotBeOpenedRunsUnclaimed) {
  const TempDir home;
  // The folder does not exist, so no claim is made, and neither instance sees the other.
  const ScopedEnv env("KYR_HOME", (home.path() / "absent").c_str());
  PosixSystem first;
  EXPECT_FALSE(first.another_instance_running());
  EXPECT_FALSE(PosixSystem().another_instance_running());
}

// Waits (briefly polling) until a started program has ended.
bool ended(PosixProcesses& processes, Processes::Handle handle) {
  // This is at most 5000 polls of 1 ms each, about five seconds.
  for (int i = 0; i < 5000 && processes.running(handle); ++i) ::usleep(1000);
  return !processes.running(handle);
}

TEST(PosixProcesses, StartsTheProgramInTheFolderWithoutArguments) {
  const TempDir folder;
  const fs::path script = folder.path() / "pre.exe";
  // where.txt is a relative path, so it lands in work only if start ran the script there. The
  // second line it writes is the script's argument count.
  std::ofstream(script) << "#!/bin/sh\npwd > where.txt\necho $# >> where.txt\n";
  // owner_all sets the owner's execute bit, which a script needs to be started.
  fs::permissions(script, fs::perms::owner_all);
  const fs::path work = folder.path() / "work";
  fs::create_directory(work);

  PosixProcesses processes;
  const Processes::Handle handle = processes.start(script, work);
  ASSERT_GT(handle, 0);
  ASSERT_TRUE(ended(processes, handle));
  std::ifstream written(work / "where.txt");
  std::string where, arguments;
  std::getline(written, where);
  std::getline(written, arguments);
  EXPECT_EQ(fs::path(where), work);
  EXPECT_EQ(arguments, "0");
}

TEST(PosixProcesses, WhatCannotStartGivesMinusOne) {
  const TempDir folder;
  PosixProcesses processes;
  // Neither a missing program nor a missing working folder starts anything; both give -1.
  EXPECT_EQ(processes.start(folder.path() / "missing.exe", folder.path()), -1);
  EXPECT_EQ(processes.start("/bin/true", folder.path() / "no-such-folder"), -1);
  // The failure handle -1 is never reported as running.
  EXPECT_FALSE(processes.running(-1));
}

TEST(CloseSignals, SigtermAndSigintRequestClosing) {
  install_close_signals();
  EXPECT_FALSE(close_requested());
  std::raise(SIGTERM);  // would end the test program without the handler
  EXPECT_TRUE(close_requested());
  // The flag stays set: a second signal does not clear it.
  std::raise(SIGINT);
  EXPECT_TRUE(close_requested());
}

TEST(RealClock, CalendarFieldsAgreeWithEachOther) {
  // With TZ set to UTC and tzset called, the clock's local calendar matches gmtime, so the two
  // months can be compared.
  const ScopedEnv tz("TZ", "UTC");
  ::tzset();
  const LocalTime now = RealClock().now();
  EXPECT_GE(now.year, 2000);
  // The weekday must agree with the date's own year, month and day.
  EXPECT_EQ(now.weekday, weekday_of(now.year, now.month, now.day));
  const std::time_t seconds = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  EXPECT_EQ(now.month, utc.tm_mon + 1);
}

}  // namespace
}  // namespace kyr
