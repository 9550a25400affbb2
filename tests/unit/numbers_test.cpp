/*
 * Pins down the number helpers: reading the leading number of a text, hexadecimal and decimal
 * text, left-padded last digits, rounding of halves to the even neighbour and the signed code of
 * one character in a code page. Each test runs a table of inputs against expected results.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

// Leading blanks and tabs are skipped, and a sign must touch its digits ("- 1" gives 0). Reading
// stops at the first character that cannot continue, so "1e3", "1 000" and "3,4" give 1, 1 and 3.
// "&h" reads hex in either case, with "&hFFFFFFFF" read as unsigned 4294967295. No digits gives 0.
TEST(NumberValue, ReadsTheLeadingNumber) {
  struct Case {
    std::wstring text;
    double value;
  };
  const std::vector<Case> cases = {
      {L"", 0},          {L"abc", 0},        {L"12abc", 12},     {L"  42", 42},
      {L"\t 7", 7},      {L"-1 ", -1},       {L"+3", 3},         {L"- 1", 0},
      {L"2.5", 2.5},     {L".5", 0.5},       {L"-.25x", -0.25},  {L"1.2.3", 1.2},
      {L"1e3", 1},       {L"1 000", 1},      {L"007", 7},        {L".", 0},
      {L"-", 0},         {L"&hFF", 255},     {L"&H1a", 26},      {L" &h10 ", 16},
      {L"&hFFFFFFFF", 4294967295.0},         {L"&h", 0},         {L"&hZ", 0},
      {L"100000005", 100000005},             {L"3,4", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(number_value(c.text), c.value) << c.text;
}

// Digit strings too long for a double end in a huge value or 0 instead of an exception.
TEST(NumberValue, HugeDigitStringsDoNotThrow) {
  const double huge = number_value(std::wstring(5000, L'9'));
  EXPECT_GT(huge, 1e300);
  EXPECT_EQ(number_value(L"0." + std::wstring(5000, L'0') + L"1"), 0);
  EXPECT_LT(number_value(L"-" + std::wstring(400, L'1')), -1e300);
}

// Negative values are printed as 32-bit two's complement, so -1 gives FFFFFFFF.
TEST(HexText, UpperCaseWithoutLeadingZeros) {
  struct Case {
    std::int64_t value;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {0, L"0"},     {10, L"A"},      {255, L"FF"},       {256, L"100"},
      {-1, L"FFFFFFFF"},              {-2, L"FFFFFFFE"},  {100000001, L"5F5E101"},
      {0x7FFFFFFF, L"7FFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_text(c.value), c.text) << c.value;
}

// Keeps the rightmost n characters and pads on the left with '0': "1F4" with 2 gives "F4".
TEST(LastDigits, PadsOnTheLeftAndKeepsTheLast) {
  EXPECT_EQ(last_digits(L"A", 2), L"0A");
  EXPECT_EQ(last_digits(L"", 4), L"0000");
  EXPECT_EQ(last_digits(L"1F4", 2), L"F4");
  EXPECT_EQ(last_digits(L"12", 9), L"000000012");
}

// Fifteen significant digits with no exponent. 0.1 + 0.2 prints as 0.3, 1/3 as fifteen threes, and
// -0.0 as "0".
TEST(DecimalText, PlainDigitsWithFifteenSignificant) {
  struct Case {
    double value;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {0, L"0"},           {-0.0, L"0"},         {12, L"12"},           {-1, L"-1"},
      {2.5, L"2.5"},       {0.1 + 0.2, L"0.3"},  {100000005, L"100000005"},
      {1e20, L"100000000000000000000"},          {0.000125, L"0.000125"},
      {-1234.5678, L"-1234.5678"},               {1.0 / 3, L"0.333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_text(c.value), c.text) << c.value;
}

// 12345678.5 goes down to the even 12345678, and 3.5 goes up to 4.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    double rounded;
  };
  const std::vector<Case> cases = {
      {2.5, 2},  {3.5, 4},   {-2.5, -2}, {-3.5, -4}, {0.5, 0},    {1.5, 2},
      {2.4, 2},  {2.6, 3},   {-2.6, -3}, {7, 7},     {-0.4, 0},   {12345678.5, 12345678},
  };
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

// A double-byte character's code is read as a signed 16-bit value, so it comes out negative. A
// character missing from the code page gives 63, the code of "?".
TEST(AnsiCode, SignedCodeOfTheCharacter) {
  struct Case {
    wchar_t ch;
    CodePage cp;
    std::int16_t code;
  };
  const std::vector<Case> cases = {
      {L'A', CodePage::gbk, 65},        {L' ', CodePage::big5, 32},
      {L'\x1F', CodePage::gbk, 31},     {L'中', CodePage::gbk, -10544},   // D6D0
      {L'中', CodePage::big5, -23388},  // A4A4
      {L'\u20AC', CodePage::gbk, 128},  // single byte 80 above ASCII
      {L'\u0E01', CodePage::gbk, 63},   // not in the code page: "?"
  };
  for (const auto& c : cases) EXPECT_EQ(ansi_code(c.ch, c.cp), c.code) << static_cast<int>(c.ch);
}

}  // namespace
}  // namespace kyr
