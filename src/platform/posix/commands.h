// Started command lines on Linux: `/bin/sh -c <line>`.
#pragma once

#include <map>
#include <string>

#include "platform/commands.h"

namespace kyr {

// The line runs in the current folder with the environment as it is; its
// standard streams are /dev/null, so that nothing it prints mixes with what
// the installer's window prints, and it cannot wait for input that never
// comes. The handle is the process id; running() reaps it once it has ended
// and keeps its exit status.
class PosixCommandShell : public CommandShell {
 public:
  Handle start_hidden(const std::string& line) override;
  bool running(Handle handle) override;
  int exit_status(Handle handle) override;

 private:
  std::map<Handle, int> ended_;
};

}  // namespace kyr
