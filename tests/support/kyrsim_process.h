// kyrsim serving one terminal on a pseudo-terminal, as a child process: the
// one way tests and benchmarks start it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace kyr::testsupport {

struct KyrsimOptions {
  int speed = 19200;
  double id = -1;
  int flash_type = 0;
  int silent_after = -1;
  bool pace = false;
  std::vector<std::string> extra;  // further kyrsim options
  std::filesystem::path program;   // another kyrsim build; empty: the built one
};

class KyrsimProcess {
 public:
  // Starts kyrsim with its link, dump and ready files in work_dir and waits
  // until it serves. Throws std::runtime_error (with kyrsim's error output)
  // when it does not.
  KyrsimProcess(const std::filesystem::path& work_dir, const KyrsimOptions& options);
  // Ends kyrsim (SIGTERM) if still running.
  ~KyrsimProcess();
  KyrsimProcess(const KyrsimProcess&) = delete;
  KyrsimProcess& operator=(const KyrsimProcess&) = delete;

  // The built kyrsim.
  static std::filesystem::path binary();

  // A stable path to the pty slave, for KYR_PORTS.
  const std::filesystem::path& link() const { return link_; }
  long pid() const { return process_->pid(); }
  // The state dump while kyrsim goes on serving (SIGUSR1).
  std::string dump_now();
  // Ends kyrsim and returns its state dump.
  std::string stop_and_dump();

 private:
  std::filesystem::path link_;
  std::filesystem::path dump_path_;
  std::optional<Process> process_;
};

// The dump's "line=" entries: every line the terminal received.
std::vector<std::string> dump_lines(const std::string& dump);
// The value of the first `key=` entry of a dump; empty when there is none.
std::string dump_value(const std::string& dump, const std::string& key);
// The values of every `key=` entry, in order (form.1, page.100000, block, ...).
std::vector<std::string> dump_values(const std::string& dump, const std::string& key);

}  // namespace kyr::testsupport
