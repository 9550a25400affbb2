#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kyr {
namespace {

struct CodePageCase {
  CodePage cp;
  std::wstring text;
  std::string bytes;
};

// "電" in Big5 is B9 71: its trail byte is ASCII "q", so a decoder that
// splits characters at ASCII-looking bytes gets it wrong.
const std::vector<CodePageCase> kCodePageCases = {
    {CodePage::gbk, L"设备搜寻中......", "\xC9\xE8\xB1\xB8\xCB\xD1\xD1\xB0\xD6\xD0......"},
    {CodePage::big5, L"電腦時間錯誤!", "\xB9\x71\xB8\xA3\xAE\xC9\xB6\xA1\xBF\xF9\xBB\x7E!"},
    {CodePage::gbk, L"A中B", "A\xD6\xD0" "B"},
    {CodePage::big5, L"A中B", "A\xA4\xA4" "B"},
    {CodePage::gbk, L"plain ASCII\r\n", "plain ASCII\r\n"},
    {CodePage::gbk, L"", ""},
};

TEST(CodePage, RoundTripsChineseText) {
  for (const auto& c : kCodePageCases) {
    EXPECT_EQ(encode(c.text, c.cp), c.bytes);
    EXPECT_EQ(decode(c.bytes, c.cp), c.text);
    EXPECT_EQ(encoded_length(c.text, c.cp), c.bytes.size());
  }
}

TEST(CodePage, BadBytesBecomeOneReplacementEach) {
  struct Case {
    CodePage cp;
    std::string bytes;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {CodePage::gbk, "a\xFF" "b", L"a\uFFFDb"},
      {CodePage::gbk, "\x81 x", L"\uFFFD x"},      // lead byte with a trail it cannot take
      {CodePage::gbk, "ok\xD6", L"ok\uFFFD"},      // lead byte cut off at the end
      {CodePage::big5, "\xFF\xFF\xA4\xA4", L"\uFFFD\uFFFD中"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes, c.cp), c.text);
}

TEST(CodePage, UnencodableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(encode(L"a\u0E01b", CodePage::gbk), "a?b");      // Thai
  EXPECT_EQ(encode(L"\uFFFD中", CodePage::big5), "?\xA4\xA4");
  EXPECT_EQ(encode(std::wstring(1, static_cast<wchar_t>(0x110000)), CodePage::gbk), "?");
  EXPECT_EQ(encoded_length(L"\u0E01中", CodePage::gbk), 3u);
}

TEST(StreamDecoder, HoldsBackALeadByteUntilItsTrailArrives) {
  StreamDecoder big5(CodePage::big5);
  EXPECT_EQ(big5.feed("%\xB9"), L"%");
  EXPECT_EQ(big5.feed("\x71\xB8"), L"電");
  EXPECT_EQ(big5.feed("\xA3!"), L"腦!");

  StreamDecoder gbk(CodePage::gbk);
  std::wstring whole;
  for (char byte : std::string("\xC9\xE8\xB1\xB8OK")) whole += gbk.feed(std::string(1, byte));
  EXPECT_EQ(whole, L"设备OK");
}

TEST(StreamDecoder, BadBytesDoNotStallTheStream) {
  StreamDecoder gbk(CodePage::gbk);
  EXPECT_EQ(gbk.feed("\xFF" "a"), L"\uFFFDa");
  EXPECT_EQ(gbk.feed("\xD6"), L"");
  gbk.set_code_page(CodePage::big5);  // drops the held byte
  EXPECT_EQ(gbk.feed("\xA4\xA4"), L"中");
}

TEST(Utf8, RoundTripsAndSurvivesInvalidInput) {
  const std::wstring name = L"资料 電腦 \U0001F600.txt";
  EXPECT_EQ(from_utf8(to_utf8(name)), name);
  EXPECT_EQ(to_utf8(L"中"), "\xE4\xB8\xAD");
  EXPECT_EQ(from_utf8("a\xFF" "b"), L"a\uFFFDb");
  EXPECT_EQ(from_utf8("\xE4\xB8"), L"\uFFFD\uFFFD");      // truncated sequence
  EXPECT_EQ(from_utf8("\xC0\xAF"), L"\uFFFD\uFFFD");      // overlong "/"
  EXPECT_EQ(from_utf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");  // surrogate
}

TEST(TextHelpers, TrimRemovesSpacesOnly) {
  EXPECT_EQ(trim(L"  a b  "), L"a b");
  EXPECT_EQ(trim(L"   "), L"");
  EXPECT_EQ(trim(L"\ta\t"), L"\ta\t");
}

TEST(TextHelpers, CaseInsensitiveComparison) {
  EXPECT_EQ(to_upper(L"File.ini é中"), L"FILE.INI É中");
  EXPECT_TRUE(iequals(L"Download", L"DOWNLOAD"));
  EXPECT_TRUE(iequals(L"àb", L"ÀB"));
  EXPECT_FALSE(iequals(L"abc", L"abd"));
  EXPECT_FALSE(iequals(L"ab", L"abc"));

  EXPECT_LT(icompare(L"apple", L"BANANA"), 0);
  EXPECT_GT(icompare(L"b", L"Apple"), 0);
  EXPECT_LT(icompare(L"ab", L"ABC"), 0);
  EXPECT_EQ(icompare(L"same", L"same"), 0);
  // Texts that differ in case only are still ordered, both ways consistently.
  EXPECT_NE(icompare(L"a", L"A"), 0);
  EXPECT_EQ(icompare(L"a", L"A"), -icompare(L"A", L"a"));

  std::vector<std::wstring> list = {L"beta", L"Alpha", L"gamma", L"ALPHA", L"Beta2"};
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return icompare(a, b) < 0; });
  EXPECT_EQ(list, (std::vector<std::wstring>{L"ALPHA", L"Alpha", L"beta", L"Beta2", L"gamma"}));
}

}  // namespace
}  // namespace kyr
