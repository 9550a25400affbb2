// The state that the program's procedures share, in one struct with the names
// the procedures use. Nothing is global: main() builds one State, tests build
// a fresh one per case.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/serial_port.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"

namespace kyr {

// The two builds of the program: termlink_s and the older termlink.
enum class Variant { current, older };

// The devices the program talks through. Owned by main() (or a test).
struct Devices {
  Window& window;        // Form1 and its controls
  SerialPort& MSComm1;   // the link to the terminal
  Clock& clock;
  System& system;
  Processes& processes;
};

struct State {
  explicit State(Devices d) : io(d) {}

  Devices io;
  Variant variant = Variant::current;
  std::wstring command_line;   // the text after the program name, unchanged
  std::filesystem::path program_dir;
  CodePage code_page = CodePage::gbk;

  // Start-up and window.
  bool lang_tw = false;
  bool service_mode = false;
  bool search_again = false;

  // INI reading: the file read_ini reads, and the parsed files of the
  // operation under way.
  std::filesystem::path ini_path;
  IniCache ini_cache;

  // The terminal.
  double term_id = 0;
  std::int16_t flash_id = 0;
  double next_id = 0;

  // Replies: what was received for the exchange under way.
  std::wstring rx_text;
  StreamDecoder rx_decoder{CodePage::gbk};

  // Data layout settings.
  std::wstring data_names;
  std::wstring field_sep;
  std::wstring record_sep;

  // Download.
  std::wstring received_text;
  std::array<std::wstring, 31> file_ids{};
  std::array<std::wstring, 31> file_texts{};
  std::int16_t file_count = 0;
  std::int16_t cur_file = 0;
  std::wstring file_entry;
  bool title_line = true;
  std::int16_t point_col = 0;
  std::int16_t point_dec = 0;
  std::wstring fix_spec;
  bool fix_right = false;
  std::wstring master_text;

  bool command_given() const { return !command_line.empty(); }
  // A path under the program directory, from its parts ("ini", "file.ini").
  std::filesystem::path program_path(std::wstring_view relative) const;
};

}  // namespace kyr
