// End-to-end harness: the built executables as real processes, kyrsim on a
// pseudo-terminal, a temporary program directory per test. The pieces that
// benchmarks share live in tests/support.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/kyrsim_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace kyr::e2e {

using testsupport::Process;
using SimOptions = testsupport::KyrsimOptions;

std::filesystem::path bin_dir();  // where termlink_s and termlink are
std::filesystem::path kyrsim_path();
std::filesystem::path source_dir();

// A fresh program directory with ini/, data/, data/bak/, data/download/.
class ProgramDir : public testsupport::TempDir {
 public:
  ProgramDir();
  // msg.txt, or "<none>" when the program wrote none.
  std::string msg() const;
};

// kyrsim serving one terminal; `link()` is a stable path to its slave side
// for KYR_PORTS.
class Sim : public testsupport::KyrsimProcess {
 public:
  using KyrsimProcess::KyrsimProcess;
  static std::vector<std::string> lines(const std::string& dump) { return testsupport::dump_lines(dump); }
  static std::string value(const std::string& dump, const std::string& key) {
    return testsupport::dump_value(dump, key);
  }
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
