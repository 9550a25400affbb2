// Started programs: the site's pre and post programs and the file manager.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_platform.h"

extern char** environ;

namespace kyr {
namespace {

// posix_spawn file actions that release themselves.
class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Processes::Handle PosixProcesses::start(const std::filesystem::path& program, const std::filesystem::path& folder) {
  reap_detached();
  // The child changes folder before it runs the program: a relative program
  // path must not be read from there.
  std::error_code ec;
  std::string path = std::filesystem::absolute(program, ec).string();
  if (ec) return -1;
  SpawnActions actions;
  if (::posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str()) != 0) return -1;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  // glibc reports a failed chdir or exec here, so a missing program gives -1.
  if (::posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv, environ) != 0) return -1;
  return pid;
}

bool child_running(pid_t pid, int* exit_status) {
  if (pid <= 0) return false;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return true;
  if (exit_status != nullptr) {
    *exit_status = result < 0          ? -1
                   : WIFEXITED(status) ? WEXITSTATUS(status)
                   : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                         : -1;
  }
  return false;
}

bool PosixProcesses::running(Handle handle) { return child_running(static_cast<pid_t>(handle)); }

void PosixProcesses::open_folder(const std::filesystem::path& folder) {
  reap_detached();
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return;
  // Its messages would mix with ours (a headless run reports on stderr).
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
  std::string opener = "xdg-open";
  std::string target = folder.string();
  char* argv[] = {opener.data(), target.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, opener.c_str(), actions.get(), nullptr, argv, environ) == 0) detached_.push_back(pid);
}

// The file manager is not waited for, but its ended process must not linger.
void PosixProcesses::reap_detached() {
  std::erase_if(detached_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace kyr
