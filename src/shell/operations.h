// The operations behind the buttons and the command words.
#pragma once

#include <span>

#include "shell/frame.h"

namespace kyr {

// Every operation the program offers.
std::span<const Operation> operations();

}  // namespace kyr
