// Talking to the terminal model in-process, a line at a time.
#pragma once

#include <string>
#include <vector>

#include "sim/model/terminal.h"

namespace kyrsim::testing {

// Sends each line (with CR) at the terminal's speed; returns all it answered.
inline std::string talk(Terminal& terminal, const std::vector<std::string>& lines) {
  std::string answer;
  for (const std::string& line : lines) {
    terminal.receive(line + "\r", terminal.speed());
    for (const std::string& piece : terminal.take_output()) answer += piece;
  }
  return answer;
}

}  // namespace kyrsim::testing
