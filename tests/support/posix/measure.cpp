// Runs and measures on POSIX systems (Linux: /proc): posix_spawnp, wait4.
#include "tests/support/measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace kyr::testsupport {

namespace {

// The pointers point into texts, so texts must stay alive and unchanged while they are used. The
// trailing nullptr ends the list as posix_spawnp requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

ChildRun run_measured(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                      const std::filesystem::path& output) {
  // Putting extra_env before the inherited entries is what lets its values win under the
  // first-of-a-name rule.
  std::vector<std::string> env_texts(extra_env);
  for (char** entry = environ; *entry != nullptr; ++entry) env_texts.emplace_back(*entry);
  std::vector<std::string> arg_texts(argv);
  std::vector<char*> env_ptrs = pointers(env_texts);
  std::vector<char*> arg_ptrs = pointers(arg_texts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is redirected; standard input and error are those of this process. A new
  // file is created with mode 0600.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The clock starts before the spawn, so the wall time includes starting the child.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, arg_ptrs[0], &actions, nullptr, arg_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error(argv[0] + ": " + std::strerror(error));
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  // For example, ru_utime of 1 s 500000 µs plus ru_stime of 0.25 s gives 1.75 CPU seconds.
  return {std::chrono::duration<double>(end - start).count(), seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

long status_kb(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The ':' check keeps a key from matching a longer name that starts the same way. std::stol
    // skips the spaces and stops at " kB", so "VmRSS:   12345 kB" gives 12345.
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
      return std::stol(line.substr(key.size() + 1));
  }
  return 0;
}

}  // namespace kyr::testsupport
