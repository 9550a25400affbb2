// A child process for tests and benchmarks: a pipe on its standard input,
// its standard output and error in files. How a child is started, signalled
// and waited for is the OS's (tests/support/<os>/process.cpp).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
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

  // The system's id of the process.
  long pid() const;
  void send(const std::string& line);  // line + "\n" to its standard input
  void close_stdin();
  // Sends a signal: SIGTERM, SIGINT (<csignal>) or, on POSIX systems, any
  // other.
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
  // Ends the process at once and waits for its end.
  void kill_now();

  // The OS's hold on the child and on its standard input.
  struct Child;
  std::unique_ptr<Child> child_;
  std::optional<int> status_;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
};

}  // namespace kyr::testsupport
