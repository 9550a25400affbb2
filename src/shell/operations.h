// The operations behind the buttons and the command words.
#pragma once

#include <span>
#include <string_view>

#include "shell/frame.h"

namespace kyr {

// Every operation the program offers.
std::span<const Operation> operations();

// The operation a command line names at this stage: after start-up the
// whole line is its word, letter case aside; before the search (READ) the
// word begins the line and the rest is its argument. Nullptr for none.
const Operation* operation_for(std::wstring_view command_line, Stage stage);
// The operation a button starts; nullptr for none.
const Operation* operation_for(Button button);

}  // namespace kyr
