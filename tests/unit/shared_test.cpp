#include "session/shared.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kyr::testing {
namespace {

class SharedTest : public ProgramFixture {};

// The older build keeps NUL characters in what it reads; termlink_s drops
// them. A missing file is created empty either way.
TEST_F(SharedTest, LoadTextPerBuild) {
  dir.write("ini/a.txt", std::string("A\0B\r\n", 5));
  for (const VariantProfile* profile : {&kCurrentBuild, &kOlderBuild}) {
    SCOPED_TRACE(std::string(profile->name));
    state.profile = *profile;
    const std::wstring expected = profile->keeps_nul ? std::wstring(L"A\0B\r\n", 5) : L"AB\r\n";
    EXPECT_EQ(load_text(state, dir.path() / "ini/a.txt"), expected);
    EXPECT_EQ(load_text(state, dir.path() / "ini/new.txt"), L"");
    EXPECT_TRUE(dir.exists("ini/new.txt"));
    std::filesystem::remove(dir.path() / "ini/new.txt");
  }
}

// Each read names its file: reads of several files interleave without one
// redirecting another. A file is parsed once per operation.
TEST_F(SharedTest, ReadIniReadsTheFileItIsTold) {
  dir.write("ini/sys.ini", L"[System]\r\nYEAR = 2026 \r\n");
  dir.write("ini/file.ini", L"[system]\r\nyear=1999\r\n");
  const auto sys = dir.path() / "ini/sys.ini";
  const auto file = dir.path() / "ini/file.ini";
  EXPECT_EQ(read_ini(state, sys, L"System", L"YEAR", L""), L"2026");
  EXPECT_EQ(read_ini(state, file, L"System", L"YEAR", L""), L"1999");
  EXPECT_EQ(read_ini(state, sys, L"System", L"YEAR", L""), L"2026");
  EXPECT_EQ(read_ini(state, dir.path() / "zol.ini", L"System", L"YEAR", L"none"), L"none");
  EXPECT_EQ(read_ini(state, sys, L"System", L"MONTH", L"none"), L"none");

  dir.write("ini/sys.ini", L"[System]\r\nYEAR=2027\r\n");
  EXPECT_EQ(read_ini(state, sys, L"System", L"YEAR", L""), L"2026") << "parsed once";
  state.settings.ini_cache.clear();  // as the next operation's start does
  EXPECT_EQ(read_ini(state, sys, L"System", L"YEAR", L""), L"2027");
}

TEST_F(SharedTest, SaveTextReplacesTheWholeFile) {
  dir.write("data/x.txt", std::string(100, 'x'));
  save_text(state, dir.path() / "data/x.txt", L"OK\r\n");
  EXPECT_EQ(dir.read("data/x.txt"), "OK\r\n");
}

}  // namespace
}  // namespace kyr::testing
