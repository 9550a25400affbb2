// End-to-end harness: the built executables as real processes, kyrsim on a
// pseudo-terminal, a temporary program directory per test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kyr::e2e {

std::filesystem::path bin_dir();      // where termlink_s and termlink are
std::filesystem::path kyrsim_path();
std::filesystem::path source_dir();

// A fresh program directory with ini/, data/, data/bak/, data/download/.
class ProgramDir {
 public:
  ProgramDir();
  ~ProgramDir();
  ProgramDir(const ProgramDir&) = delete;
  ProgramDir& operator=(const ProgramDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes bytes; texts with Chinese must be given in the code page's bytes.
  void write(const std::string& relative, const std::string& bytes) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // msg.txt, or "<none>" when the program wrote none.
  std::string msg() const;

 private:
  std::filesystem::path path_;
};

// A running process with a pipe on its standard input and its output in
// files.
class Process {
 public:
  Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
          const std::filesystem::path& output_dir, const std::string& name);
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
  // Waits until its standard error (where message boxes go) holds `text`.
  bool wait_for_error(const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::optional<int> status_;
  static bool wait_for(const std::filesystem::path& file, const std::string& text,
                       std::chrono::milliseconds timeout);
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
};

struct SimOptions {
  int speed = 19200;
  double id = -1;
  int flash_type = 0;
  int silent_after = -1;
  bool pace = false;
  std::vector<std::string> extra;
};

// kyrsim serving one terminal on a pseudo-terminal; `link()` is a stable path
// to its slave side for KYR_PORTS.
class Sim {
 public:
  Sim(const std::filesystem::path& work_dir, const SimOptions& options);
  ~Sim();
  const std::filesystem::path& link() const { return link_; }
  // Ends kyrsim and returns its state dump.
  std::string stop_and_dump();
  // The dump's "line=" entries: every line the terminal received.
  static std::vector<std::string> lines(const std::string& dump);
  static std::string value(const std::string& dump, const std::string& key);

 private:
  std::filesystem::path link_;
  std::filesystem::path dump_path_;
  std::optional<Process> process_;
};

// termlink_s (or termlink) headless in the program directory, the ports
// given as KYR_PORTS entries, optionally under faketime.
struct RunOptions {
  std::string executable = "termlink_s";
  std::vector<std::string> args;
  std::vector<std::string> ports;
  std::optional<std::string> fake_time;  // "2011-05-01 08:00:00"
  std::map<std::string, std::string> env;
};
std::unique_ptr<Process> start_program(const ProgramDir& dir, const RunOptions& options);

}  // namespace kyr::e2e
