// Child processes on POSIX systems: posix_spawnp, a pipe, waitpid, kill.
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kyr::testsupport {

struct Process::Child {
  // -1 marks no child or a closed input pipe; close_stdin, send and the destructor test for it.
  pid_t pid = -1;
  int stdin_fd = -1;
};

namespace {

// Inherited entries are split at their first '=', and entries without one are dropped. Entries
// from env then replace those of the same name. The map leaves one entry per name, sorted by name.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : env) environment[key] = value;
  std::vector<std::string> texts;
  for (const auto& [key, value] : environment) texts.push_back(key + "=" + value);
  return texts;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

Process::Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& output_dir, const std::string& name)
    : child_(std::make_unique<Child>()),
      out_path_(output_dir / (name + ".out")),
      err_path_(output_dir / (name + ".err")) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The dup2 onto standard input makes a
  // descriptor without that flag, so the child still gets its input.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  child_->stdin_fd = pipe_fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env_texts = environment_with(env);
  std::vector<char*> env_ptrs = pointers(env_texts);
  std::vector<char*> argv_ptrs = pointers(argv);
  const int rc = posix_spawnp(&child_->pid, argv_ptrs[0], &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (rc != 0) {
    ::close(child_->stdin_fd);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

Process::~Process() {
  // status_ is set only after running or wait has seen the end, so an already reaped child is not
  // killed again.
  if (!status_ && child_->pid > 0) kill_now();
  if (child_->stdin_fd >= 0) ::close(child_->stdin_fd);
}

long Process::pid() const { return child_->pid; }

void Process::send(const std::string& line) {
  const std::string bytes = line + "\n";
  if (child_->stdin_fd >= 0) (void)!::write(child_->stdin_fd, bytes.data(), bytes.size());
}

void Process::close_stdin() {
  if (child_->stdin_fd >= 0) ::close(child_->stdin_fd);
  // Setting -1 makes later send calls do nothing and stops the destructor from closing the
  // descriptor twice.
  child_->stdin_fd = -1;
}

void Process::signal(int signo) const { ::kill(child_->pid, signo); }

bool Process::running() {
  if (status_) return false;
  int status = 0;
  // WNOHANG returns at once. The result equals the pid only when the child has ended, and that
  // call also reaps it.
  if (::waitpid(child_->pid, &status, WNOHANG) == child_->pid) {
    // A death by signal is stored as 128 plus the signal number, so SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

void Process::kill_now() {
  ::kill(child_->pid, SIGKILL);
  int status = 0;
  ::waitpid(child_->pid, &status, 0);
}

}  // namespace kyr::testsupport
