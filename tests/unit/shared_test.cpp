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

TEST_F(SharedTest, SaveTextReplacesTheWholeFile) {
  dir.write("data/x.txt", std::string(100, 'x'));
  save_text(state, dir.path() / "data/x.txt", L"OK\r\n");
  EXPECT_EQ(dir.read("data/x.txt"), "OK\r\n");
}

}  // namespace
}  // namespace kyr::testing
