// kyrsim's command line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/model/terminal.h"

namespace kyrsim {

struct SimOptions {
  Options terminal;
  std::string device;      // serve on this serial device instead of a pty
  std::string link_path;   // symlink to the pty slave, removed at exit
  std::string dump_path;   // state dump, written at exit and on SIGUSR1
  std::string ready_path;  // receives the slave path once serving
  std::string records_path;       // records for >DATA, one a line
  std::string plus_records_path;  // records for >DATA+, one a line
  bool pace = false;       // keep to the line rate of the current speed
  bool help = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments (without the program name); throws UsageError with a
// message that names the bad argument.
SimOptions parse_options(const std::vector<std::string>& args);

// The --help text.
std::string usage_text();

}  // namespace kyrsim
