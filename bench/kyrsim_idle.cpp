// How often kyrsim wakes up and how much CPU it takes while the line is
// idle: it serves a terminal nobody talks to, and the kernel's counters of
// the process tell. An idle kyrsim should sleep until the PC does something.
//
//   kyrsim_idle [SECONDS] [--kyrsim PATH]
//
// SECONDS (5) is the measuring time, after a second to settle; PATH measures
// another kyrsim build (to compare before and after a change). Prints one
// line: wake-ups a second (context switches) and the share of one CPU.
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/kyrsim_process.h"
#include "tests/support/temp_dir.h"

namespace {

struct Counters {
  long switches = 0;  // voluntary and involuntary context switches
  long cpu_ticks = 0; // user and system time, in clock ticks
};

Counters read_counters(pid_t pid) {
  Counters counters;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.find("ctxt_switches:") != std::string::npos) counters.switches += std::stol(line.substr(line.find(':') + 1));
  }
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(stat_file, stat);
  // The fields after the command name (which may hold blanks) in brackets.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) counters.cpu_ticks += std::stol(field);
  }
  return counters;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 5;
  std::string kyrsim;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--kyrsim" && i + 1 < argc) {
      kyrsim = argv[++i];
    } else {
      seconds = std::max(1, std::stoi(arg));
    }
  }
  const kyr::testsupport::TempDir dir("kyr-idle-");
  kyr::testsupport::KyrsimOptions options;
  options.program = kyrsim;
  kyr::testsupport::KyrsimProcess sim(dir.path(), options);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Counters before = read_counters(sim.pid());
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Counters after = read_counters(sim.pid());
  const double wakeups = static_cast<double>(after.switches - before.switches) / seconds;
  const double cpu = 100.0 * static_cast<double>(after.cpu_ticks - before.cpu_ticks) /
                     static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
  std::cout << "kyrsim idle over " << seconds << " s: " << wakeups << " wake-ups/s, " << cpu << "% of a CPU\n";
  return 0;
}
