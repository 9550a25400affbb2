#include "shell/operations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text.h"

namespace kyr::testing {
namespace {

// Which operation a command line names: after start-up the whole line, in
// any letter case; before the search only READ, whose word begins the line.
struct WordCase {
  std::wstring command_line;
  Stage stage;
  std::optional<std::wstring_view> word;  // of the operation named, or none
};

TEST(Operations, CommandLineNamesItsOperation) {
  const std::vector<WordCase> cases = {
      {L"UPLOAD", Stage::after_startup, L"UPLOAD"},
      {L"upload", Stage::after_startup, L"UPLOAD"},
      {L"DOWNLOAD", Stage::after_startup, L"DOWNLOAD"},
      {L"Download#", Stage::after_startup, L"DOWNLOAD#"},
      {L"SYSTEM", Stage::after_startup, L"SYSTEM"},
      {L"UPLOAD ", Stage::after_startup, std::nullopt},
      {L"DEL", Stage::after_startup, std::nullopt},
      {L"", Stage::after_startup, std::nullopt},
      {L"READ7", Stage::after_startup, std::nullopt},
      {L"READ7", Stage::before_search, L"READ"},
      {L"read 7", Stage::before_search, L"READ"},
      {L"READ", Stage::before_search, L"READ"},
      {L"REA", Stage::before_search, std::nullopt},
      {L"UPLOAD", Stage::before_search, std::nullopt},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(to_utf8(c.command_line) + (c.stage == Stage::before_search ? " before the search" : ""));
    const Operation* operation = operation_for(c.command_line, c.stage);
    if (!c.word) {
      EXPECT_EQ(operation, nullptr);
      continue;
    }
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->command_word, *c.word);
    EXPECT_EQ(operation->before_search, c.stage == Stage::before_search);
  }
}

// Each button starts its own operation; clear data and the system update
// leave the buttons to themselves.
TEST(Operations, EachButtonStartsOne) {
  for (const Button button : kAllButtons) {
    SCOPED_TRACE(std::string(button_name(button)));
    const Operation* operation = operation_for(button);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->button, button);
    EXPECT_EQ(operation->keeps_buttons, button == Button::del || button == Button::sys);
  }
  EXPECT_EQ(operation_for(L"DOWNLOAD#", Stage::after_startup)->button, std::nullopt);
}

}  // namespace
}  // namespace kyr::testing
