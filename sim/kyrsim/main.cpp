// kyrsim: a simulated KYR terminal on a pseudo-terminal or a serial device,
// for the end-to-end tests and the demo. See sim/README.md.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "sim/kyrsim/line.h"
#include "sim/kyrsim/options.h"
#include "sim/kyrsim/server.h"
#include "sim/model/terminal.h"

namespace {

// Makes `path` a symlink to `target`, replacing an older link (a previous run
// killed without cleaning up) but never a real file.
void make_link(const std::string& path, const std::string& target) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) throw std::runtime_error(path + ": exists and is not a symlink");
    ::unlink(path.c_str());
  }
  if (::symlink(target.c_str(), path.c_str()) != 0) {
    throw std::runtime_error(path + ": " + std::strerror(errno));
  }
}

// The lines of a records file, each one record (a CR before the LF is not
// part of it).
std::vector<std::string> read_records(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
  std::vector<std::string> records;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    records.push_back(std::move(line));
  }
  return records;
}

void load_records(kyrsim::Terminal& terminal, const kyrsim::SimOptions& options) {
  if (!options.records_path.empty()) {
    for (std::string& record : read_records(options.records_path)) terminal.add_record(std::move(record));
  }
  if (!options.plus_records_path.empty()) {
    for (std::string& record : read_records(options.plus_records_path)) terminal.add_plus_record(std::move(record));
  }
}

int run(const kyrsim::SimOptions& options) {
  kyrsim::install_signal_handlers();
  kyrsim::Terminal terminal(options.terminal);
  load_records(terminal, options);
  kyrsim::Line line = options.device.empty() ? kyrsim::Line::open_pty()
                                             : kyrsim::Line::open_device(options.device, options.terminal.speed);
  if (!options.link_path.empty()) make_link(options.link_path, line.path());
  int status = 0;
  try {
    if (!options.ready_path.empty()) kyrsim::write_file_atomically(options.ready_path, line.path() + "\n");
    std::cout << line.path() << std::endl;
    kyrsim::serve(terminal, line, options);
  } catch (const std::exception& error) {
    std::cerr << "kyrsim: " << error.what() << '\n';
    status = 1;
  }
  if (!options.dump_path.empty()) {
    try {
      kyrsim::write_file_atomically(options.dump_path, terminal.dump());
    } catch (const std::exception& error) {
      std::cerr << "kyrsim: " << error.what() << '\n';
      status = 1;
    }
  }
  if (!options.link_path.empty()) ::unlink(options.link_path.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  kyrsim::SimOptions options;
  try {
    options = kyrsim::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const kyrsim::UsageError& error) {
    std::cerr << "kyrsim: " << error.what() << "\n\n" << kyrsim::usage_text();
    return 2;
  }
  if (options.help) {
    std::cout << kyrsim::usage_text();
    return 0;
  }
  try {
    return run(options);
  } catch (const std::exception& error) {
    std::cerr << "kyrsim: " << error.what() << '\n';
    return 1;
  }
}
