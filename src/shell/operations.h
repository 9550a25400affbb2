// The operations behind the buttons and the command words.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "download/merge.h"  // read_command, which start-up runs before any operation
#include "platform/window.h"
#include "session/state.h"

namespace kyr {

struct Operation {
  std::optional<Button> button;     // the button that starts it, if any
  // The command word that starts it; empty for a button-only operation, and
  // an empty word never matches a command line.
  std::wstring_view command_word;
  void (*run)(State& state);
};

// Every operation the program offers.
std::span<const Operation> operations();

}  // namespace kyr
