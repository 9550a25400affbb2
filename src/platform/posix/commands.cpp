#include "platform/posix/commands.h"

#include <fcntl.h>
#include <spawn.h>

#include "platform/posix/posix_platform.h"

extern char** environ;

namespace kyr {

CommandShell::Handle PosixCommandShell::start_hidden(const std::string& line) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string shell = "/bin/sh";
  std::string option = "-c";
  std::string command = line;
  char* argv[] = {shell.data(), option.data(), command.data(), nullptr};
  pid_t pid = -1;
  const int result = ::posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

bool PosixCommandShell::running(Handle handle) {
  if (ended_.contains(handle)) return false;
  int status = -1;
  if (child_running(static_cast<pid_t>(handle), &status)) return true;
  // Once reaped, the process id may be given to another process.
  ended_[handle] = status;
  return false;
}

int PosixCommandShell::exit_status(Handle handle) {
  const auto found = ended_.find(handle);
  return found == ended_.end() ? -1 : found->second;
}

}  // namespace kyr
