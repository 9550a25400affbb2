// What the benchmarks measure a piece of work with: a child process run to
// its end with its times, and this process's resident set.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kyr::testsupport {

struct ChildRun {
  double seconds = 0;      // wall time
  double cpu_seconds = 0;  // user and system time, all threads
};

// Runs argv (argv[0] searched on PATH) with `extra_env` before the
// environment (the first of a name wins) and standard output to `output`;
// throws std::runtime_error unless it exits with 0.
ChildRun run_measured(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                      const std::filesystem::path& output);

// This process's resident set in KB from /proc/self/status: "VmRSS" now,
// "VmHWM" its peak; 0 when the key is missing.
long status_kb(std::string_view key);

}  // namespace kyr::testsupport
