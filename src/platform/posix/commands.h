// Started command lines on Linux: `/bin/sh -c <line>`.
#pragma once

#include <string>

#include "platform/commands.h"

namespace kyr {

// The line runs in the current folder with the environment as it is; its
// standard streams are /dev/null, so that nothing it prints mixes with what
// the installer's window prints, and it cannot wait for input that never
// comes. The handle is the process id; running() reaps it once it has ended.
class PosixCommandShell : public CommandShell {
 public:
  Handle start_hidden(const std::string& line) override;
  bool running(Handle handle) override;
};

}  // namespace kyr
