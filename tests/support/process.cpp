// What a child process's run looks like from outside, on any OS: waiting for
// its end within a time, and its output files.
#include "tests/support/process.h"

#include <thread>

#include "tests/support/temp_dir.h"

namespace kyr::testsupport {

using namespace std::chrono_literals;

// Polls running every 10 ms. When the deadline passes it kills the child and records -1, so a
// later wait returns -1 rather than nullopt.
std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill_now();
      status_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(10ms);
  }
  // Holds the exit code that running stored when it saw the end.
  return status_;
}

std::string Process::out() const { return read_file(out_path_); }
std::string Process::err() const { return read_file(err_path_); }

bool Process::wait_for(const std::filesystem::path& file, const std::string& text,
                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Rereads the whole file each round and keeps going even after the process has ended. Text
  // written at any earlier time also matches.
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

bool Process::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) const {
  return wait_for(out_path_, text, timeout);
}

bool Process::wait_for_error(const std::string& text, std::chrono::milliseconds timeout) const {
  return wait_for(err_path_, text, timeout);
}

}  // namespace kyr::testsupport
