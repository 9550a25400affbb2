// The texts filled in for the state's language, for what no run of an
// operation shows.
#include "session/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace kyr::testing {
namespace {

class TrFormat : public ProgramFixture {};

// The record check that no file can trip (lookup files are read without
// NULs) still says what it found; the mapping's count goes where each
// language puts it.
TEST_F(TrFormat, FillsTheVariantOfTheStatesLanguage) {
  struct Case {
    bool lang_tw;
    std::wstring record_has_nul;
    std::wstring mapping;
  };
  const Case cases[] = {
      {false, L"A {1}\x01" L"1\r\n\r\n资料含有字元 00, 无法传送", L"资料下载中：256"},
      {true, L"A {1}\x01" L"1\r\n\r\n資料含有字元 00, 無法傳送", L"256\r\n下載資料中......"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang_tw ? "lang_tw" : "simplified");
    state.lang_tw = c.lang_tw;
    EXPECT_EQ(tr_format(state, texts::record_has_nul, L"A {1}\x01" L"1"), c.record_has_nul);
    EXPECT_EQ(tr_format(state, texts::mapping, std::to_wstring(256)), c.mapping);
  }
}

}  // namespace
}  // namespace kyr::testing
