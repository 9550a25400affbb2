#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini.h"

namespace kyr {
namespace {

// "A1,苹果" and a second line, as each editor would save it.
struct FileCase {
  std::string name;
  std::string bytes;
  std::wstring text;  // what the program reads
};

const std::wstring kTwoLines = L"A1,苹果\r\nB2,x\r\n";

// The text as UTF-16 with its byte-order mark, as Notepad saves "Unicode".
std::string utf16(std::u16string_view text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8u);
    const auto low = static_cast<char>(unit & 0xFFu);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

class TextFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(TextFile, ReadsAsTheEditorMeantIt) {
  EXPECT_EQ(decode_text_file(GetParam().bytes, CodePage::gbk), GetParam().text);
  // The byte readers get the same text in the code page.
  EXPECT_EQ(text_file_bytes(GetParam().bytes, CodePage::gbk), encode(GetParam().text, CodePage::gbk));
}

INSTANTIATE_TEST_SUITE_P(
    Editors, TextFile,
    ::testing::Values(
        FileCase{"CodePageCrLf", "A1,\xC6\xBB\xB9\xFB\r\nB2,x\r\n", kTwoLines},
        FileCase{"LfOnly", "A1,\xC6\xBB\xB9\xFB\nB2,x\n", kTwoLines},
        FileCase{"CrOnly", "A1,\xC6\xBB\xB9\xFB\rB2,x\r", kTwoLines},
        // LF and lone CR mixed, with no CR LF anywhere: each is a line end.
        FileCase{"LfAndCrWithoutCrLf", "a\nb\rc", L"a\r\nb\r\nc"},
        // A file with CR LF is read as it stands: a lone CR inside stays, for
        // the readers to refuse where it would break a line.
        FileCase{"CrLfKeepsALoneCr", "a\rb\r\nc\nd\r\n", L"a\rb\r\nc\nd\r\n"},
        FileCase{"Utf8Mark", "\xEF\xBB\xBF" "A1,\xE8\x8B\xB9\xE6\x9E\x9C\r\nB2,x\r\n", kTwoLines},
        FileCase{"Utf16LeMark", utf16(u"A1,苹果\r\nB2,x\r\n", true), kTwoLines},
        FileCase{"Utf16BeMark", utf16(u"A1,苹果\nB2,x\n", false), kTwoLines},
        FileCase{"NoLineEnd", "abc", L"abc"}, FileCase{"Empty", "", L""}),
    [](const auto& p) { return p.param.name; });

// What a UTF-16 file cannot mean: a lone surrogate, an odd last byte. They
// become U+FFFD, never an undecodable byte written back as raw bytes.
TEST(TextFile, BrokenUtf16BecomesReplacementCharacters) {
  EXPECT_EQ(decode_text_file(std::string("\xFF\xFE" "\x00\xD8" "a\0" "b", 7), CodePage::gbk), L"\xFFFD" L"a\xFFFD");
  // A pair outside the basic plane is one character.
  EXPECT_EQ(decode_text_file(std::string("\xFF\xFE" "\x3D\xD8\x00\xDE", 6), CodePage::gbk), L"\U0001F600");
}

// Settings files as editors save them read like the system's own.
TEST(TextFile, IniFilesInEveryEditorsShape) {
  const std::vector<std::string> files = {
      "[System]\r\nZOL0=5\r\n",
      "[System]\nZOL0=5\n",
      "[System]\rZOL0=5\r",
      "\xEF\xBB\xBF[System]\r\nZOL0=5\r\n",
      utf16(u"[System]\r\nZOL0=5\r\n", true),
      utf16(u"[System]\nZOL0=5\n", false),
  };
  for (const std::string& bytes : files)
    EXPECT_EQ(IniFile::parse(bytes, CodePage::gbk).get(L"System", L"ZOL0"), L"5") << ::testing::PrintToString(bytes);
}

}  // namespace
}  // namespace kyr
