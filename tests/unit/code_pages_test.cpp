// The system's code page tables under the text layer: each call converts
// from the front of its input and says where and why it stopped, which is
// all the text layer's lossless rules build on.
#include "platform/code_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

using Stop = ConversionStep::Stop;

// `room` is the output space in wide characters, `read` the bytes expected to be consumed, and
// `stop` the expected reason for stopping.
struct DecodeCase {
  std::string what;
  CodePage cp;
  std::string bytes;
  std::size_t room;
  std::size_t read;
  std::wstring text;  // what was written
  Stop stop;
};

TEST(CodePageConverter, DecodesFromTheFrontAndStopsWhereItMust) {
  // An impossible byte stops as invalid. A lead byte cut off by the end of input stops as
  // incomplete, and it is not counted in `read`.
  const std::vector<DecodeCase> cases = {
      {"all of it", CodePage::gbk, "\xD6\xD0" "A", 8, 3, L"中A", Stop::done},
      {"Big5", CodePage::big5, "\xB9\x71\xA4\xA4", 8, 4, L"電中", Stop::done},
      {"no room for more", CodePage::gbk, "\xD6\xD0\xD6\xD0", 1, 2, L"中", Stop::full},
      {"a byte that is no character", CodePage::gbk, "A\xFF" "B", 8, 1, L"A", Stop::invalid},
      {"a lead byte with a trail it cannot take", CodePage::gbk, "\x81 x", 8, 0, L"", Stop::invalid},
      {"a lead byte at the end", CodePage::gbk, "A\xD6", 8, 1, L"A", Stop::incomplete},
      {"a Big5 lead byte at the end", CodePage::big5, "\xA4", 8, 0, L"", Stop::incomplete},
  };
  for (const DecodeCase& c : cases) {
    // Prefilled with '#' so that anything written past `written` would show. Only the first
    // `written` characters are compared.
    std::wstring out(c.room, L'#');
    const ConversionStep step = code_page_converter(c.cp).decode(c.bytes, out.data(), c.room);
    EXPECT_EQ(step.read, c.read) << c.what;
    EXPECT_EQ(step.stop, c.stop) << c.what;
    // Asserted so that a wrong count ends this case before the text comparison reads a misleading
    // range.
    ASSERT_EQ(step.written, c.text.size()) << c.what;
    EXPECT_EQ(out.substr(0, step.written), c.text) << c.what;
    // Whatever the last call met, the next one starts afresh.
    wchar_t after[4];
    // The cases use only gbk and big5, so the other branch serves big5.
    const std::string zhong = c.cp == CodePage::gbk ? "\xD6\xD0" : "\xA4\xA4";
    const ConversionStep next = code_page_converter(c.cp).decode(zhong, after, 4);
    EXPECT_EQ(next.stop, Stop::done) << c.what;
    // Passes only if exactly one character was written and it is 中.
    EXPECT_EQ(next.written == 1 ? after[0] : L'#', L'中') << c.what;
  }
}

struct EncodeCase {
  std::string what;
  CodePage cp;
  std::wstring text;
  std::size_t room;
  std::size_t read;
  std::string bytes;  // what was written
  Stop stop;
};

TEST(CodePageConverter, EncodesFromTheFrontAndStopsWhereItMust) {
  const std::vector<EncodeCase> cases = {
      {"all of it", CodePage::gbk, L"中A", 8, 2, "\xD6\xD0" "A", Stop::done},
      {"Big5", CodePage::big5, L"電中", 8, 2, "\xB9\x71\xA4\xA4", Stop::done},
      {"no room for the next character", CodePage::gbk, L"中中", 3, 1, "\xD6\xD0", Stop::full},
      {"a character the code page lacks", CodePage::gbk, L"A\u0E01B", 8, 1, "A", Stop::invalid},
  };
  for (const EncodeCase& c : cases) {
    std::string out(c.room, '#');
    const ConversionStep step = code_page_converter(c.cp).encode(c.text, out.data(), c.room);
    EXPECT_EQ(step.read, c.read) << c.what;
    EXPECT_EQ(step.stop, c.stop) << c.what;
    ASSERT_EQ(step.written, c.bytes.size()) << c.what;
    EXPECT_EQ(out.substr(0, step.written), c.bytes) << c.what;
    char after[4];
    // Succeeds after every kind of stop, which shows the converter keeps no state between calls.
    EXPECT_EQ(code_page_converter(c.cp).encode(L"B", after, 4).stop, Stop::done) << c.what;
  }
}

}  // namespace
}  // namespace kyr
