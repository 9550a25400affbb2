// The operations behind the buttons and the command words.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/window.h"
#include "shell/state.h"

namespace kyr {

struct Operation {
  std::optional<Button> button;     // the button that starts it, if any
  std::wstring_view command_word;   // the command word that starts it, if any
  void (*run)(State& state);
};

// Every operation the program offers.
std::span<const Operation> operations();

// The READ command: merges stored download files; ends the program.
[[noreturn]] void read_command(State& state);

}  // namespace kyr
