/*
 * Checks fill_in against a table of patterns, where each {n} in a pattern takes the nth value,
 * counting from 1. The cases cover order, repeats, missing values and braces that form no
 * placeholder. One test walks the whole table, so a new case needs only a new row.
 */
#include "platform/text_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

struct FillInCase {
  const char* name;
  std::wstring pattern;
  // values[0] fills {1} and values[1] fills {2}. A number with no value stays as written, and so
  // do {0} and {00001}, even though {10} is read.
  std::vector<std::wstring_view> values;
  std::wstring expected;
};

const std::vector<FillInCase> kFillInCases = {
    {"no_placeholder", L"上传完成!", {L"x"}, L"上传完成!"},
    {"in_order", L"可存 {1} 笔, 共 {2} 笔", {L"3", L"4"}, L"可存 3 笔, 共 4 笔"},
    {"the_other_order", L"{2}\r\n下載資料中......{1}", {L"a", L"b"}, L"b\r\n下載資料中......a"},
    {"repeated", L"{1}-{2}-{1}", {L"x", L"y"}, L"x-y-x"},
    {"adjacent", L"{1}{2}{1}", {L"x", L"y"}, L"xyx"},
    {"at_both_ends", L"{1} mid {1}", {L"e"}, L"e mid e"},
    {"empty_value", L"[{1}]", {L""}, L"[]"},
    {"unused_value", L"only {2}", {L"x", L"y", L"z"}, L"only y"},
    {"two_digits", L"{10}{1}", {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"ten"}, L"ten1"},
    // A value that is missing leaves its placeholder to be seen.
    {"missing_value", L"可存 {1} 笔, 共 {2} 笔", {L"3"}, L"可存 3 笔, 共 {2} 笔"},
    {"no_values", L"{1}: x", {}, L"{1}: x"},
    {"zero", L"{0}{1}", {L"a"}, L"{0}a"},
    {"too_many_digits", L"{00001}", {L"a"}, L"{00001}"},
    // What a value holds goes in as it is, braces and all.
    {"braces_in_a_value", L"{1} ({2})", {L"{2}", L"{1}{"}, L"{2} ({1}{)"},
    {"value_that_ends_in_an_open_brace", L"{1}2}", {L"{"}, L"{2}"},
    // Braces that are no placeholder stay as written.
    {"lone_open", L"a { b", {L"x"}, L"a { b"},
    {"lone_close", L"a } b", {L"x"}, L"a } b"},
    {"empty_braces", L"{}", {L"x"}, L"{}"},
    {"not_a_number", L"{x}{1 }{-1}", {L"v"}, L"{x}{1 }{-1}"},
    {"unclosed_at_the_end", L"ab{1", {L"v"}, L"ab{1"},
    {"open_at_the_end", L"ab{", {L"v"}, L"ab{"},
    {"doubled_open", L"{{1}}", {L"v"}, L"{v}"},
    {"empty_pattern", L"", {L"v"}, L""},
};

TEST(FillIn, PutsEachValueWhereItsPlaceholderIs) {
  for (const FillInCase& c : kFillInCases) {
    // Names the case in any failure, since every row shares the one EXPECT below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fill_in(c.pattern, c.values), c.expected);
  }
}

}  // namespace
}  // namespace kyr
