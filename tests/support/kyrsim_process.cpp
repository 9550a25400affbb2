/*
 * Runs the kyrsim simulator as a child Process and reads its state dumps. The constructor builds
 * kyrsim's command line from KyrsimOptions, spawns it in work_dir and blocks until kyrsim creates
 * its ready file. dump_now asks for a dump with SIGUSR1, and stop_and_dump ends kyrsim before
 * reading it. The dump is text made of key=value lines, which dump_values, dump_value and
 * dump_lines split by key.
 */
#include "tests/support/kyrsim_process.h"

#include <signal.h>

#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace kyr::testsupport {

namespace {

using namespace std::chrono_literals;

// Waits until `path` exists (kyrsim replaces its files in one step, so an
// existing file is a whole one).
bool wait_for_file(const std::filesystem::path& path, Process& process, std::chrono::milliseconds timeout) {
  // A child that has ended can never make the file, so the loop returns false at once rather than
  // waiting out the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline || !process.running()) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace

std::filesystem::path KyrsimProcess::binary() { return KYRSIM_BIN; }

KyrsimProcess::KyrsimProcess(const std::filesystem::path& work_dir, const KyrsimOptions& options)
    : link_(work_dir / "ttyKYR"), dump_path_(work_dir / "sim.dump") {
  const auto ready = work_dir / "sim.ready";
  // An empty options.program means the built binary. The id is cast to a whole number, so 12.7 is
  // passed as "12" and the default -1 as "-1".
  std::vector<std::string> argv{(options.program.empty() ? binary() : options.program).string(),
                                "--speed", std::to_string(options.speed),
                                "--id", std::to_string(static_cast<long long>(options.id)),
                                "--flash-type", std::to_string(options.flash_type),
                                "--link", link_.string(),
                                "--dump", dump_path_.string(),
                                "--ready", ready.string()};
  // A negative silent_after, such as the default -1, leaves the flag out.
  if (options.silent_after >= 0) argv.insert(argv.end(), {"--silent-after", std::to_string(options.silent_after)});
  if (options.pace) argv.push_back("--pace");
  argv.insert(argv.end(), options.extra.begin(), options.extra.end());
  process_.emplace(argv, std::map<std::string, std::string>{}, work_dir, "kyrsim");
  // err() holds whatever kyrsim wrote to standard error before it stopped or the 10 s ran out.
  if (!wait_for_file(ready, *process_, 10s)) throw std::runtime_error("kyrsim did not start: " + process_->err());
}

KyrsimProcess::~KyrsimProcess() {
  if (process_ && process_->running()) {
    process_->signal(SIGTERM);
    process_->wait(5s);
  }
}

std::string KyrsimProcess::dump_now() {
  // Removing the old dump first means only a file written in answer to this signal can end the
  // wait.
  std::filesystem::remove(dump_path_);
  process_->signal(SIGUSR1);
  if (!wait_for_file(dump_path_, *process_, 10s)) throw std::runtime_error("kyrsim wrote no dump: " + process_->err());
  return read_file(dump_path_);
}

std::string KyrsimProcess::stop_and_dump() {
  process_->signal(SIGTERM);
  process_->wait(10s);
  return read_file(dump_path_);
}

std::vector<std::string> dump_values(const std::string& dump, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    // The "=" after the key keeps "page" from matching "page.100000=…". Everything after the first
    // "=" is kept.
    if (line.starts_with(key + "=")) values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

std::vector<std::string> dump_lines(const std::string& dump) { return dump_values(dump, "line"); }

std::string dump_value(const std::string& dump, const std::string& key) {
  const std::vector<std::string> values = dump_values(dump, key);
  return values.empty() ? std::string() : values.front();
}

}  // namespace kyr::testsupport
