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

// A byte the code page cannot decode travels as U+DC00 + byte.
constexpr wchar_t esc(unsigned char byte) { return static_cast<wchar_t>(0xDC00 | byte); }

TEST(CodePage, BadBytesAreCarriedOneEachAndWrittenBack) {
  struct Case {
    CodePage cp;
    std::string bytes;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {CodePage::gbk, "a\xFF" "b", std::wstring{L'a', esc(0xFF), L'b'}},
      // A lead byte with a trail it cannot take, and one cut off at the end.
      {CodePage::gbk, "\x81 x", std::wstring{esc(0x81), L' ', L'x'}},
      {CodePage::gbk, "ok\xD6", std::wstring{L'o', L'k', esc(0xD6)}},
      {CodePage::big5, "\xFF\xFF\xA4\xA4", std::wstring{esc(0xFF), esc(0xFF), L'中'}},
      // What a download held and the merge once wrote back as "ok?? \x80end".
      {CodePage::gbk, "ok\xFF\x81 \x80" "end",
       std::wstring{L'o', L'k', esc(0xFF), esc(0x81), L' ', L'€', L'e', L'n', L'd'}},
      {CodePage::big5, "ok\xFF\x81 \x80" "end",
       std::wstring{L'o', L'k', esc(0xFF), esc(0x81), L' ', L'\x80', L'e', L'n', L'd'}},
      // A lead byte whose pair is no character; its trail byte starts the next one.
      {CodePage::big5, "\x81\xA4\xA4\xA4", std::wstring{esc(0x81), L'中', esc(0xA4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes, c.cp), c.text);
    EXPECT_EQ(encode(c.text, c.cp), c.bytes);
    EXPECT_EQ(encoded_length(c.text, c.cp), c.bytes.size());
  }
}

// Every byte string of one or two bytes comes back from decode and encode as
// it was, in both code pages: characters, bad bytes, lead bytes cut off.
TEST(CodePage, EveryOneAndTwoByteSequenceRoundTrips) {
  for (CodePage cp : {CodePage::gbk, CodePage::big5}) {
    std::size_t failures = 0;
    for (int first = 0; first < 256; ++first) {
      for (int second = -1; second < 256; ++second) {
        std::string bytes(1, static_cast<char>(first));
        if (second >= 0) bytes += static_cast<char>(second);
        const std::wstring text = decode(bytes, cp);
        const std::string back = encode(text, cp);
        if (back == bytes && encoded_length(text, cp) == bytes.size()) continue;
        if (++failures <= 10)
          ADD_FAILURE() << (cp == CodePage::big5 ? "Big5 " : "GBK ")
                        << testing::PrintToString(bytes) << " comes back as "
                        << testing::PrintToString(back);
      }
    }
    EXPECT_EQ(failures, 0u);
  }
}

// Big5 pairs that the C library decodes to one character: each of a pair
// keeps a character of its own.
TEST(CodePage, Big5DuplicatesKeepTheirOwnBytes) {
  struct Case {
    std::string duplicate;
    std::string twin;
  };
  const std::vector<Case> cases = {
      {"\xA2\xCC", "\xA4\x51"}, {"\xA2\xCE", "\xA4\xCA"}, {"\xF9\xE9", "\xA2\xA5"},
      {"\xF9\xEA", "\xA2\xA6"}, {"\xF9\xEB", "\xA2\xA7"}, {"\xF9\xF9", "\xA2\xA4"},
      {"\xF9\xFA", "\xA2\x7E"}, {"\xF9\xFB", "\xA2\xA1"}, {"\xF9\xFC", "\xA2\xA2"},
      {"\xF9\xFD", "\xA2\xA3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.duplicate));
    const std::wstring duplicate = decode(c.duplicate, CodePage::big5);
    const std::wstring twin = decode(c.twin, CodePage::big5);
    ASSERT_EQ(duplicate.size(), 1u);
    EXPECT_NE(duplicate, twin);
    EXPECT_EQ(encode(duplicate, CodePage::big5), c.duplicate);
    EXPECT_EQ(encode(twin, CodePage::big5), c.twin);
    // In running text too, next to its twin and to ASCII.
    const std::string mixed = "x" + c.duplicate + c.twin + "q" + c.duplicate;
    EXPECT_EQ(encode(decode(mixed, CodePage::big5), CodePage::big5), mixed);
  }
  EXPECT_EQ(decode("\xA2\xCC", CodePage::big5), L"\u3038");  // Hangzhou numeral ten
  EXPECT_EQ(decode("\xA4\x51", CodePage::big5), L"十");
  EXPECT_EQ(decode("\xA2\xA4", CodePage::big5), L"═");
  // The Big5 stand-ins are not GBK characters.
  EXPECT_EQ(encode(L"\u3038\uF8F9", CodePage::gbk), "??");
}

// Longer texts mixing ASCII, characters (with ASCII-looking trail bytes),
// Big5 duplicates, bad bytes and a lead byte at the end.
const std::vector<std::pair<CodePage, std::string>> kMixedBytes = {
    {CodePage::gbk, "ok\xFF\x81 \x80" "end\xC9\xE8\xB1\xB8" "A\x81\x40\xFE\xFE\xA1"},
    {CodePage::big5, "\xB9\x71\xF9\xF9\xA2\xA4\xFF" "a\xA2\xCC\xA4\x51\x81\xA4\xA4\x80\xB9"},
    {CodePage::big5, "\xF9\xF9\xF9\xF9\xF9\xFD\xA2\xCE\xA2"},
};

TEST(CodePage, MixedTextRoundTrips) {
  for (const auto& [cp, bytes] : kMixedBytes) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::wstring text = decode(bytes, cp);
    EXPECT_EQ(encode(text, cp), bytes);
    EXPECT_EQ(encoded_length(text, cp), bytes.size());
    // The same bytes inside a longer text, twice.
    const std::string longer = "head " + bytes + " tail " + bytes;
    EXPECT_EQ(encode(decode(longer, cp), cp), longer);
  }
}

TEST(CodePage, UnencodableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(encode(L"a\u0E01b", CodePage::gbk), "a?b");      // Thai
  EXPECT_EQ(encode(L"\uFFFD中", CodePage::big5), "?\xA4\xA4");
  EXPECT_EQ(encode(std::wstring(1, static_cast<wchar_t>(0x110000)), CodePage::gbk), "?");
  EXPECT_EQ(encoded_length(L"\u0E01中", CodePage::gbk), 3u);
  // Surrogates outside the escaped bytes' range are no text either.
  EXPECT_EQ(encode(L"a\xDC7F\xD800", CodePage::big5), "a??");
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
  EXPECT_EQ(gbk.feed("\xFF" "a"), (std::wstring{esc(0xFF), L'a'}));
  EXPECT_EQ(gbk.feed("\xD6"), L"");
  gbk.set_code_page(CodePage::big5);  // drops the held byte
  EXPECT_EQ(gbk.feed("\xA4\xA4"), L"中");
}

// However the line cuts a stream into pieces, the pieces decode as the whole
// does, and a held-back lead byte that finds no trail is still written back.
TEST(StreamDecoder, EverySplitDecodesAsTheWhole) {
  for (const auto& [cp, mixed] : kMixedBytes) {
    const std::string bytes = mixed + "!";  // releases a lead byte held at the end
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::wstring whole = decode(bytes, cp);
    ASSERT_EQ(encode(whole, cp), bytes);
    for (std::size_t first = 0; first <= bytes.size(); ++first) {
      for (std::size_t second = first; second <= bytes.size(); ++second) {
        StreamDecoder decoder(cp);
        std::wstring text = decoder.feed(std::string_view(bytes).substr(0, first));
        text += decoder.feed(std::string_view(bytes).substr(first, second - first));
        text += decoder.feed(std::string_view(bytes).substr(second));
        ASSERT_EQ(text, whole) << "cut at " << first << " and " << second;
      }
    }
    StreamDecoder bytewise(cp);
    std::wstring text;
    for (char byte : bytes) text += bytewise.feed(std::string(1, byte));
    EXPECT_EQ(text, whole);
  }
}

TEST(Utf8, RoundTripsAndKeepsInvalidInputByteForByte) {
  const std::wstring name = L"资料 電腦 \U0001F600.txt";
  EXPECT_EQ(from_utf8(to_utf8(name)), name);
  EXPECT_EQ(to_utf8(L"中"), "\xE4\xB8\xAD");
  // Each byte that is no UTF-8 is kept as U+DC00 + byte, as decode keeps one.
  EXPECT_EQ(from_utf8("a\xFF" "b"), L"a\xDCFF" L"b");
  EXPECT_EQ(from_utf8("\xE4\xB8"), L"\xDCE4\xDCB8");                // truncated sequence
  EXPECT_EQ(from_utf8("\xC0\xAF"), L"\xDCC0\xDCAF");                // overlong "/"
  EXPECT_EQ(from_utf8("\xED\xA0\x80"), L"\xDCED\xDCA0\xDC80");     // surrogate
  EXPECT_EQ(from_utf8("\xE4\xB8\xAD\x80"), L"中\xDC80");             // a stray continuation byte
  // A valid sequence inside stays a character: GBK 收货 (CA D5 BB F5) holds D5 BB.
  EXPECT_EQ(from_utf8("\xCA\xD5\xBB\xF5"), L"\xDCCA\u057B\xDCF5");
  // Shown, they are replacement characters.
  EXPECT_EQ(to_utf8(from_utf8("a\xFF")), "a\xEF\xBF\xBD");
  // A byte the code page could not decode shows as the replacement character.
  EXPECT_EQ(to_utf8(decode("a\xFF", CodePage::gbk)), "a\xEF\xBF\xBD");
}

// to_utf8_lossless gives back the bytes from_utf8 read, whatever they were;
// a lone surrogate that stands for no byte still shows as U+FFFD.
TEST(Utf8, LosslessWritesTheEscapesBackAsTheirBytes) {
  for (const std::string bytes : {"plain", "\xE8\xB5\x84\xE6\x96\x99", "a\xFF" "b", "\xE4\xB8", "\xC0\xAF",
                                  "\xED\xA0\x80", "\xCA\xD5\xBB\xF5", "\xF0\x9F\x98\x80\x80"}) {
    EXPECT_EQ(to_utf8_lossless(from_utf8(bytes)), bytes) << testing::PrintToString(bytes);
  }
  EXPECT_EQ(to_utf8_lossless(decode("a\xFF", CodePage::gbk)), "a\xFF");
  EXPECT_EQ(to_utf8_lossless(std::wstring{L'a', wchar_t(0xD800), wchar_t(0xDC41)}), "a\xEF\xBF\xBD\xEF\xBF\xBD");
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

// The separator search agrees with the library's find, overlapping starts
// and a separator cut off by the end included.
TEST(TextHelpers, FindTextAgreesWithFind) {
  struct Case {
    std::wstring_view text;
    std::wstring_view separator;
  };
  for (const Case& c : {Case{L"a\r\nb", L"\r\n"}, Case{L"\r\r\n", L"\r\n"}, Case{L"ab\r", L"\r\n"},
                        Case{L"aaab", L"aab"}, Case{L"ab", L"abc"}, Case{L"", L","}, Case{L",x,", L","},
                        Case{L"a<>b<<>", L"<>"}}) {
    for (std::size_t from = 0; from <= c.text.size(); ++from) {
      SCOPED_TRACE(to_utf8(c.text) + " from " + std::to_string(from));
      EXPECT_EQ(find_text(c.text, c.separator, from), c.text.find(c.separator, from));
      if (c.separator.size() == 1) {
        EXPECT_EQ(find_char(c.text, c.separator[0], from), c.text.find(c.separator[0], from));
      }
    }
  }
}

// Pieces built up one after the other encode as the whole text does.
TEST(CodePage, AppendedPiecesEncodeAsTheWhole) {
  const std::wstring pieces[] = {L"ABC,", L"苹果", L"", L"x梨y", L"\r\n"};
  std::string appended;
  std::wstring whole;
  for (const std::wstring& piece : pieces) {
    append_encoded(appended, piece, CodePage::gbk);
    whole += piece;
  }
  EXPECT_EQ(appended, encode(whole, CodePage::gbk));
}

}  // namespace
}  // namespace kyr
