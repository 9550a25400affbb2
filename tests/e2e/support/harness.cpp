/*
 * Starts the built programs as headless processes: bin_dir and source_dir come from build-time
 * macros, ProgramDir creates a temporary program directory with its folders, and start_program
 * builds the argv and environment for one run in that directory.
 */
#include "support/harness.h"

namespace kyr::e2e {

std::filesystem::path bin_dir() { return KYR_BIN_DIR; }
std::filesystem::path kyrsim_path() { return testsupport::KyrsimProcess::binary(); }
std::filesystem::path source_dir() { return KYR_SOURCE_DIR; }

ProgramDir::ProgramDir() : TempDir("kyr-e2e-") { testsupport::make_program_folders(path()); }

std::string ProgramDir::msg() const { return exists("msg.txt") ? read("msg.txt") : "<none>"; }

std::unique_ptr<Process> start_program(const ProgramDir& dir, const RunOptions& options) {
  std::vector<std::string> argv;
  // Under faketime, the argv begins with faketime and the time string, ahead of the executable.
  if (options.fake_time) argv = {"faketime", *options.fake_time};
  argv.push_back((bin_dir() / options.executable).string());
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::string ports;
  // The ports are joined with ':', so {"/dev/a", "/tmp/b"} gives "/dev/a:/tmp/b", and no ports
  // give an empty KYR_PORTS.
  for (std::size_t i = 0; i < options.ports.size(); ++i) {
    if (i > 0) ports += ':';
    ports += options.ports[i];
  }
  std::map<std::string, std::string> env{{"KYR_HOME", dir.path().string()},
                                         {"KYR_HEADLESS", "1"},
                                         {"KYR_PORTS", ports},
                                         {"KYR_LANG", "2052"}};
  // Entries in options.env override the defaults, such as KYR_LANG set to "1028".
  for (const auto& [key, value] : options.env) env[key] = value;
  return std::make_unique<Process>(argv, env, dir.path(), "program");
}

}  // namespace kyr::e2e
