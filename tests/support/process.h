// A child process for tests and benchmarks: a pipe on its standard input,
// its standard output and error in files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kyr::testsupport {

class Process {
 public:
  // Starts argv[0] (searched on PATH) with the environment plus `env`; its
  // output goes to output_dir/<name>.out and .err. Throws std::runtime_error.
  Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
          const std::filesystem::path& output_dir, const std::string& name);
  // Kills a process still running.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  void send(const std::string& line);  // line + "\n" to its standard input
  void close_stdin();
  void signal(int signo) const;
  // Waits for the end; nullopt when it did not end in time (it is then killed).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  bool running();
  std::string out() const;
  std::string err() const;
  // Waits until its standard output holds `text`.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout) const;
  // Waits until its standard error holds `text`.
  bool wait_for_error(const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  static bool wait_for(const std::filesystem::path& file, const std::string& text,
                       std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::optional<int> status_;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
};

}  // namespace kyr::testsupport
