// The installer's command lines and install script: every path is one shell
// word whatever it holds, and the script does its ten steps; the captions by
// language.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/posix/commands.h"
#include "setup/texts.h"
#include "tests/support/temp_dir.h"

namespace kyr {
namespace {

using testsupport::TempDir;

// A folder name that runs something when it reaches a shell unquoted.
const std::string kHostileName = "KYR it's; touch pwned $(touch pwned2) `x`";

// std::system runs the line through sh and returns the wait status, so callers decode it with
// WIFEXITED and WEXITSTATUS, or compare it with 0.
int run_shell(const std::string& line) { return std::system(line.c_str()); }

// Each word goes to printf %s, which passes backslashes and quotes through unchanged. The output
// file's name is quoted as well, so the file must hold exactly the word if quoting stopped every
// expansion.
TEST(SetupCommandLines, QuotedWordsComeBackFromTheShellUnchanged) {
  const TempDir dir;
  for (const std::string word : {"plain", "a b", "it's", "x;y", "$(id)", "`id`", "'", "''", "a\"b", "back\\slash"}) {
    const std::filesystem::path out = dir.path() / "out";
    ASSERT_EQ(run_shell("printf %s " + shell_word(word) + " > " + shell_word(out.string())), 0) << word;
    EXPECT_EQ(testsupport::read_file(out), word);
  }
}

// A single quote is written as close, escaped quote, reopen: it's becomes 'it'\''s'. A library is
// copied and then registered with ldconfig -l, a program is made runnable by all, and a data file
// readable by all.
TEST(SetupCommandLines, RuntimeFileIsCopiedThenRegisteredInAFolderWithBlanksAndQuotes) {
  const std::filesystem::path system = "/opt/it's a/lib";
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"libQt6Core.so.6", "cp -f 'libQt6Core.so.6' '/opt/it'\\''s a/lib/' && /sbin/ldconfig -l "
                          "'/opt/it'\\''s a/lib/libQt6Core.so.6'"},
      {"drvtool", "cp -f 'drvtool' '/opt/it'\\''s a/lib/' && chmod a+rx '/opt/it'\\''s a/lib/drvtool'"},
      {"wqy.ttc", "cp -f 'wqy.ttc' '/opt/it'\\''s a/lib/' && chmod a+r '/opt/it'\\''s a/lib/wqy.ttc'"},
  };
  for (const Case& c : cases) EXPECT_EQ(install_line(c.name, system), c.expected);
  // The script is drv/u.sh inside the quoted folder.
  EXPECT_EQ(run_script_line("/a b;c"), "sh '/a b;c/drv/u.sh'");
}

// In these cases, "lib…" names with ".so" and any version numbers are libraries, names without an
// extension are programs, and the rest are data; "sos" is a program.
TEST(SetupCommandLines, FileKindsByName) {
  const std::pair<std::string, FileKind> cases[] = {
      {"libx.so", FileKind::library},      {"libQt6Core.so.6", FileKind::library},
      {"libicudata.so.72.1", FileKind::library}, {"drvset", FileKind::program},
      {"sos", FileKind::program},          {"font.ttc", FileKind::data},
      {"notes.txt", FileKind::data},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(kind_of(name), kind) << name;
}

// An installation folder with a hostile name, its script run by sh as the
// installer runs it.
struct HostileSite {
  // A folder whose name would run commands if unquoted, holding a library, an executable tool and
  // a data file in dll/ and an old drv/setup. The system folder's name has a blank and a quote.
  HostileSite() {
    folder = root.path() / kHostileName;
    system = root.path() / "sys tem's";
    std::filesystem::create_directories(system);
    root.write(kHostileName + "/dll/libkyr.so.1", "library");
    root.write(kHostileName + "/dll/kyrtool", "#!/bin/sh\n");
    std::filesystem::permissions(folder / "dll/kyrtool", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    root.write(kHostileName + "/dll/table.dat", "data");
    root.write(kHostileName + "/drv/setup", "old installer");
  }

  std::string script() const { return install_script(folder, system); }
  std::filesystem::path script_path() const { return install_script_path(folder); }

  // The wait status of the script's run.
  int run_script() {
    // The script is written to drv/u.sh before the run, because the run line names that file and
    // the script deletes it.
    root.write(kHostileName + "/drv/u.sh", script());
    // Runs from the root folder, where an unquoted touch would create "pwned". Output is
    // discarded, and only the status matters.
    return run_shell("cd " + shell_word(root.path().string()) + " && " + run_script_line(folder) + " >/dev/null 2>&1");
  }

  // Without this call, drv/ holds no drvset.
  void add_drvset(const std::string& text) const {
    root.write(kHostileName + "/drv/drvset", text);
    std::filesystem::permissions(folder / "drv/drvset", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  }

  TempDir root;
  std::filesystem::path folder;
  std::filesystem::path system;
};

// The last line deletes the script, and "|| exit 10" shows the pattern: each line exits with its
// own number when it fails.
TEST(InstallScript, HasTenLinesAndEndsByDeletingItself) {
  const HostileSite site;
  const auto& folder = site.folder;
  const std::string script = install_script(folder, site.system);
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 10);
  EXPECT_TRUE(script.ends_with("rm -f " + shell_word((folder / "drv/u.sh").string()) + " || exit 10\n")) << script;
}

// After a run, the dll files are in the system folder, kyrtool is executable by others, drvset has
// run inside drv/, and drv/setup and u.sh are gone. Nothing the hostile name could have planted
// exists.
TEST(InstallScript, InstallsTheDllFilesRunsDrvsetAndDeletesItself) {
  HostileSite site;
  const auto& [root, folder, system] = std::tie(site.root, site.folder, site.system);
  site.add_drvset("#!/bin/sh\necho ran > drvset.out\n");
  ASSERT_EQ(site.run_script(), 0);

  EXPECT_EQ(testsupport::read_file(system / "libkyr.so.1"), "library");
  EXPECT_EQ(testsupport::read_file(system / "table.dat"), "data");
  const auto tool = std::filesystem::status(system / "kyrtool").permissions();
  EXPECT_NE(tool & std::filesystem::perms::others_exec, std::filesystem::perms::none);
  EXPECT_EQ(testsupport::read_file(folder / "drv/drvset.out"), "ran\n") << "drvset runs in drv/";
  EXPECT_FALSE(std::filesystem::exists(folder / "drv/setup"));
  EXPECT_FALSE(std::filesystem::exists(folder / "drv/u.sh"));
  for (const char* planted : {"pwned", "pwned2"}) {
    EXPECT_FALSE(std::filesystem::exists(root.path() / planted)) << "the folder name ran as code";
    EXPECT_FALSE(std::filesystem::exists(folder / "drv" / planted)) << "the folder name ran as code";
  }
}

// The exit status is the failing line's number, 8 or 1, not drvset's own status 3. The script and
// drv/setup are left in place.
TEST(InstallScript, StopsAtAFailingStepStaysInPlaceAndNamesTheLine) {
  struct Case {
    std::string what;
    std::function<void(HostileSite&)> spoil;
    int line;  // the line that stops the script
    std::string command;  // part of that line
  };
  const Case cases[] = {
      {"drvset fails", [](HostileSite& site) { site.add_drvset("#!/bin/sh\nexit 3\n"); }, 8, "./drvset"},
      {"drvset cannot run", [](HostileSite& site) { site.root.write(kHostileName + "/drv/drvset", "x"); }, 8,
       "./drvset"},
      {"system folder missing", [](HostileSite& site) { std::filesystem::remove_all(site.system); }, 1, "cp -f"},
  };
  for (const Case& c : cases) {
    HostileSite site;
    c.spoil(site);
    const int status = site.run_script();
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), c.line) << c.what;
    const std::optional<std::string> line = failed_script_line(site.folder, site.system, WEXITSTATUS(status));
    ASSERT_TRUE(line.has_value()) << c.what;
    EXPECT_NE(line->find(c.command), std::string::npos) << c.what << ": " << *line;
    // Still there, it tells the installer that it failed.
    EXPECT_TRUE(std::filesystem::exists(site.script_path())) << c.what;
    EXPECT_TRUE(std::filesystem::exists(site.folder / "drv/setup")) << c.what;
  }
}

// Status n gives line n of the same script text. 0, 11, 127 and -1 name no line.
TEST(InstallScript, AnExitStatusNamesTheLineOfThatNumberAndNoOther) {
  const HostileSite site;
  const std::string script = site.script();
  std::size_t start = 0;
  for (int number = 1; number <= 10; ++number) {
    const std::size_t end = script.find('\n', start);
    EXPECT_EQ(failed_script_line(site.folder, site.system, number), script.substr(start, end - start)) << number;
    start = end + 1;
  }
  for (const int status : {0, 11, 127, -1}) {
    EXPECT_EQ(failed_script_line(site.folder, site.system, status), std::nullopt) << status;
  }
}

// 1028 gives the first caption set, and every other language tried gives the second.
TEST(SetupCaptions, Language1028GivesTheTraditionalTextsAndEveryOtherTheSimplified) {
  struct Case {
    int language;
    std::wstring_view path_label, button, heading, done;
  };
  const Case cases[] = {
      {1028, L"安裝路徑:", L"確定", L"KYR 程式最後環境設置", L"安裝完畢! 謝謝使用."},
      {2052, L"安装目录：", L"确定", L"KYR程序最后环境设置", L"安装完毕! 谢谢使用."},
      {1033, L"安装目录：", L"确定", L"KYR程序最后环境设置", L"安装完毕! 谢谢使用."},
      {3076, L"安装目录：", L"确定", L"KYR程序最后环境设置", L"安装完毕! 谢谢使用."},
  };
  for (const Case& c : cases) {
    const setup::Captions& captions = setup::captions_for(c.language);
    EXPECT_EQ(captions.path_label, c.path_label) << c.language;
    EXPECT_EQ(captions.button, c.button) << c.language;
    EXPECT_EQ(captions.heading, c.heading) << c.language;
    EXPECT_EQ(captions.done, c.done) << c.language;
  }
}

}  // namespace
}  // namespace kyr
