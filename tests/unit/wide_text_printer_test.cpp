// How a failed assertion shows wide text: as the text itself.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {
namespace {

struct PrintedCase {
  std::wstring text;
  std::string printed;
};

TEST(WideTextPrinter, PrintsTheTextInUtf8AndEscapesOnlyWhatIsNoText) {
  const std::vector<PrintedCase> cases = {
      {L"上传资料", "L\"上传资料\""},
      {L"", "L\"\""},
      {L"第一行\r\n第二行\t!", "L\"第一行\\r\\n第二行\\t!\""},
      // A quote and a backslash are escaped, so that the text ends where the
      // quotes say.
      {L"say \"是\" in C:\\data", "L\"say \\\"是\\\" in C:\\\\data\""},
      // Other control characters, C1 ones too (U+0085 is a line end in some
      // tools): never as raw bytes in the message.
      {std::wstring{L'\0', L'\x01', L'\x1B', L'\x7F', L'\x85', L'\x9F'},
       "L\"\\x00\\x01\\x1B\\x7F\\u0085\\u009F\""},
      // A byte the code page could not decode, kept as U+DC00 + byte, shows
      // as that byte; other surrogates are no text either.
      {std::wstring{L'A', L'\xDC80', L'\xDCFF', L'B'}, "L\"A\\x80\\xFFB\""},
      {std::wstring{L'\xDC7F', L'\xD800', L'\xDFFF'}, "L\"\\uDC7F\\uD800\\uDFFF\""},
      // Beyond the ASCII and the basic plane.
      {L"é€𠀀", "L\"\xC3\xA9\xE2\x82\xAC\xF0\xA0\x80\x80\""},
  };
  for (const PrintedCase& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(::testing::PrintToString(c.text), c.printed);
    EXPECT_EQ(::testing::PrintToString(std::wstring_view(c.text)), c.printed);
  }
}

TEST(WideTextPrinter, TextInsideOtherValuesAndPointers) {
  EXPECT_EQ(::testing::PrintToString(std::optional<std::wstring>(L"中")), "(L\"中\")");
  EXPECT_EQ(::testing::PrintToString(std::vector<std::wstring>{L"上", L"下"}), "{ L\"上\", L\"下\" }");
  const wchar_t* pointer = L"上传";
  EXPECT_EQ(::testing::PrintToString(pointer), "L\"上传\"");
  // Inside another value a pointer is printed with its address.
  const std::string in_pair = ::testing::PrintToString(std::pair<const wchar_t*, int>(pointer, 1));
  EXPECT_NE(in_pair.find(" pointing to L\"上传\""), std::string::npos) << in_pair;
  const wchar_t* none = nullptr;
  EXPECT_EQ(::testing::PrintToString(std::pair<const wchar_t*, int>(none, 1)), "(NULL, 1)");
}

// A comparison with text held by a pointer prints the text too.
const wchar_t* const kUploadText = L"上传";

TEST(WideTextPrinter, FailedComparisonShowsTheTexts) {
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(std::wstring(L"上传"), std::wstring(L"下载")), "Which is: L\"上传\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(std::wstring(L"上传"), std::wstring(L"下载")), "Which is: L\"下载\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(kUploadText, std::wstring(L"下载")), "Which is: L\"上传\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(std::wstring_view(L"上传"), L"下载"), "Which is: L\"上传\"");
}

}  // namespace
}  // namespace kyr
