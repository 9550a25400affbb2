// kyrsim's serving loop: bytes from the line go to the terminal model, its
// replies go back, until SIGTERM or SIGINT.
#pragma once

#include <string>

#include "sim/kyrsim/line.h"
#include "sim/kyrsim/options.h"
#include "sim/model/terminal.h"

namespace kyrsim {

// Blocks SIGTERM, SIGINT and SIGUSR1 and installs their handlers; the loop
// takes them only while it waits, so it never stops half-way through a step.
// Call before anything else that could be interrupted.
void install_signal_handlers();

// Replaces the file at `path` with `text` in one step (a reader never sees a
// half-written file). Throws std::runtime_error.
void write_file_atomically(const std::string& path, const std::string& text);

// Serves until a stop signal; writes the dump on SIGUSR1. Throws
// std::runtime_error when the line fails.
void serve(Terminal& terminal, Line& line, const SimOptions& options);

}  // namespace kyrsim
