// What the terminal holds besides its interpreter: speed, clock, link
// options, memory, flash, record stores and what the system update stored.
// The word groups act on it; Terminal reports it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/model/memory.h"
#include "sim/model/terminal.h"

namespace kyrsim {

struct Device {
  explicit Device(Options opts) : options(std::move(opts)), speed(options.speed) {}

  // The id ID reports: the one stored at FF000 (or C4000, where the older
  // program writes it) once such a page was written, else the configured one.
  Cell current_id() const;

  Options options;
  int speed = 19200;
  int next_speed = 0;  // set by U0115200, taken once the line is done
  Clock clock;
  int link_wifi = 0, link_mode = 0;
  bool link_set = false;
  Memory memory;
  Flash flash;
  std::vector<std::string> records;       // served by >DATA
  std::vector<std::string> plus_records;  // served by >DATA+
  std::map<Cell, Cell> settings;          // W>F: slot -> value
  std::map<Cell, std::string> messages;   // MSG>: number -> text
  std::vector<std::pair<Cell, std::vector<std::string>>> forms;  // FRM+, in order
};

}  // namespace kyrsim
