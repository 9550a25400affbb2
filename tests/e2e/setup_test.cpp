// The installer as a real process, headless: a whole install into a
// temporary system folder, and the ways an install fails without hanging.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "setup/setup_form.h"
#include "support/harness.h"

namespace kyr::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kDone = "KYR LAST SETUP: 安装完毕! 谢谢使用.";
const std::string kPathError = "KYR LAST SETUP: KYR PATH Error! Please  input again!";
const std::string kRunError = "KYR LAST SETUP: Error! ReSetup Please";

std::vector<std::string> runtime_names() { return {setup::kRuntimeFiles.begin(), setup::kRuntimeFiles.end()}; }

void make_executable(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
}

// A PC to install on: the installer's own folder with the runtime files, an
// installation folder with a blank and a quote in its name, and the system
// and udev folders in the temporary directory.
struct Pc {
  Pc() {
    for (const std::string& name : runtime_names()) dir.write("media/" + name, "runtime " + name);
    dir.write(kSite + "/readme.txt", "site");
    dir.write(kSite + "/dll/libkyrdev.so.1", "library");
    dir.write(kSite + "/dll/kyrtool", "#!/bin/sh\n");
    make_executable(site() / "dll/kyrtool");
    dir.write(kSite + "/drv/setup", "the copy of the installer");
    set_drvset("#!/bin/sh\necho \"$PWD\" > drvset.ran\n");
  }

  fs::path site() const { return dir.path() / kSite; }
  fs::path system() const { return dir.path() / "system dir"; }
  fs::path udev() const { return dir.path() / "udev"; }

  void set_drvset(const std::string& text) {
    dir.write(kSite + "/drv/drvset", text);
    make_executable(site() / "drv/drvset");
  }

  // Types the path, clicks the button, and ends the input (which closes the
  // window when the installer has not ended itself). The installer runs in
  // `started_in`, by default the folder with the runtime files.
  std::unique_ptr<Process> install(const fs::path& path, const std::string& started_in = "media") {
    auto program = std::make_unique<Process>(
        std::vector<std::string>{"/bin/sh", "-c", "cd \"$1\" && exec \"$2\"", "sh", (dir.path() / started_in).string(),
                                 (bin_dir() / "setup").string()},
        std::map<std::string, std::string>{{"KYR_HEADLESS", "1"},
                                           {"KYR_LANG", "2052"},
                                           {"KYR_SYSTEM_DIR", system().string()},
                                           {"KYR_UDEV_DIR", udev().string()},
                                           {"KYR_USER", "root"}},
        dir.path(), "setup");
    program->send("path " + path.string());
    program->send("start");
    program->close_stdin();
    return program;
  }

  static inline const std::string kSite = "KYR site's dir";
  testsupport::TempDir dir;
};

// "enabled" or "disabled": the button's state when the installer ended.
std::string last_button_state(const std::string& out) {
  const auto enabled = out.rfind("Command1 enabled\n");
  const auto disabled = out.rfind("Command1 disabled\n");
  if (enabled == std::string::npos && disabled == std::string::npos) return "never changed";
  if (disabled == std::string::npos) return "enabled";
  if (enabled == std::string::npos) return "disabled";
  return enabled > disabled ? "enabled" : "disabled";
}

TEST(SetupE2E, InstallsRuntimeAndSiteFilesRunsTheDriverSetupAndPreparesTheSerialDevices) {
  Pc pc;
  const auto site = [&] { return pc.site(); };
  const auto system = [&] { return pc.system(); };
  auto program = pc.install(site());
  ASSERT_EQ(program->wait(60s), 0) << program->out() << program->err();
  EXPECT_NE(program->err().find(kDone), std::string::npos) << program->err();
  EXPECT_NE(program->out().find("Label3: KYR Setup 2.01 : setting KYR file ..."), std::string::npos);

  for (const std::string& name : runtime_names()) {
    EXPECT_EQ(testsupport::read_file(system() / name), "runtime " + name) << name;
  }
  EXPECT_EQ(testsupport::read_file(system() / "libkyrdev.so.1"), "library");
  const auto tool = fs::status(system() / "kyrtool").permissions();
  EXPECT_NE(tool & fs::perms::others_exec, fs::perms::none) << "a program is registered by its run bits";

  EXPECT_EQ(testsupport::read_file(site() / "drv/drvset.ran"), fs::canonical(site() / "drv").string() + "\n");
  EXPECT_FALSE(fs::exists(site() / "drv/setup"));
  EXPECT_FALSE(fs::exists(site() / "drv/u.sh")) << "the script deletes itself";

  EXPECT_NE(program->err().find("root"), std::string::npos) << "the serial access of the user";
  const std::string rule = testsupport::read_file(pc.udev() / "60-kyr-serial.rules");
  if (::geteuid() == 0) {
    EXPECT_NE(rule.find("KERNEL==\"ttyUSB[0-9]*"), std::string::npos) << rule;
    EXPECT_NE(rule.find("latency_timer"), std::string::npos) << rule;
  } else {
    EXPECT_EQ(rule, "") << "only root writes the udev rule";
  }
}

// The path box is read from the folder the installer runs in, whatever the
// form of the path: the script changes into drv/ and must still find every
// file it names.
TEST(SetupE2E, ARelativePathIsTheFolderSeenFromWhereTheInstallerRuns) {
  struct Case {
    std::string started_in;  // below the temporary directory
    std::string typed;
  };
  const std::string& site = Pc::kSite;
  const Case cases[] = {
      {site, "."},                             // started in its installation folder
      {site + "/drv", ".."},                   // where the installer's own copy lies
      {".", site + "/"},                       // a trailing slash
      {".", site + "/drv/.."},                 // through a subfolder
      {"media", "../" + site + "/./"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("in " + c.started_in + ", path " + c.typed);
    Pc pc;
    for (const std::string& name : runtime_names()) pc.dir.write(c.started_in + "/" + name, "runtime " + name);
    auto program = pc.install(c.typed, c.started_in);
    const std::optional<int> status = program->wait(60s);
    EXPECT_EQ(status, 0) << program->out() << program->err();
    if (status != 0) continue;
    EXPECT_NE(program->err().find(kDone), std::string::npos) << program->err();

    EXPECT_EQ(testsupport::read_file(pc.site() / "drv/drvset.ran"), fs::canonical(pc.site() / "drv").string() + "\n");
    EXPECT_FALSE(fs::exists(pc.site() / "drv/setup"));
    EXPECT_FALSE(fs::exists(pc.site() / "drv/u.sh")) << "the script deletes itself";
    EXPECT_EQ(testsupport::read_file(pc.system() / "libkyrdev.so.1"), "library");
    for (const std::string& name : runtime_names()) {
      EXPECT_EQ(testsupport::read_file(pc.system() / name), "runtime " + name) << name;
    }
  }
}

// A failed install names its cause under the error message and on the
// error stream: the file, or the line of the install script that stopped.
TEST(SetupE2E, FailuresAreReportedWithTheirCauseAndNeverHang) {
  struct Case {
    std::string what;
    std::function<fs::path(Pc&)> prepare;  // returns the path to type
    std::string box;
    std::string button_after;
    std::function<std::string(const Pc&)> cause;  // how the cause begins; none for a path error
    bool script_stays = false;                    // for a look at what failed
  };
  const auto script = [](const Pc& t) { return (fs::canonical(t.site()) / "drv/u.sh").string(); };
  const Case cases[] = {
      {"a folder with subfolders only",
       [](Pc& t) {
         fs::remove(t.site() / "readme.txt");
         return t.site();
       },
       kPathError, "enabled", nullptr},
      {"a folder that does not exist", [](Pc& t) { return t.dir.path() / "nowhere"; }, kPathError, "enabled",
       nullptr},
      {"no drv/",
       [](Pc& t) {
         fs::remove_all(t.site() / "drv");
         return t.site();
       },
       kRunError, "disabled", [&](const Pc& t) { return script(t) + ": No such file or directory"; }},
      {"a failing drvset",
       [](Pc& t) {
         t.set_drvset("#!/bin/sh\nexit 2\n");
         return t.site();
       },
       kRunError, "disabled", [&](const Pc& t) { return script(t) + " stopped at line 8: if [ -e ./drvset ]"; },
       true},
      {"a system folder that cannot be made",
       [](Pc& t) {
         t.dir.write("system dir", "a file in the way");
         return t.site();
       },
       kRunError, "disabled", [](const Pc& t) { return t.system().string() + ": "; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pc pc;
    const fs::path path = c.prepare(pc);
    auto program = pc.install(path);
    ASSERT_EQ(program->wait(60s), 1) << program->out() << program->err();
    const std::string err = program->err();
    EXPECT_EQ(err.find(kDone), std::string::npos) << err;
    EXPECT_EQ(last_button_state(program->out()), c.button_after) << program->out();
    if (!c.cause) {
      EXPECT_NE(err.find(c.box + "\n"), std::string::npos) << err;
      continue;
    }
    // The headless box shows the line break as " / ".
    const std::string cause = c.cause(pc);
    EXPECT_NE(err.find(c.box + " / " + cause), std::string::npos) << err;
    EXPECT_NE(("\n" + err).find("\n" + cause), std::string::npos) << "a line of its own\n" << err;
    EXPECT_EQ(fs::exists(path / "drv/u.sh"), c.script_stays);
  }
}

}  // namespace
}  // namespace kyr::e2e
