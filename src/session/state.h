// The state that the program's procedures share, in one struct, grouped by
// the part of the program that owns it. Nothing is global: main() builds one
// State, tests build a fresh one per case.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/serial_port.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"

namespace kyr {

// What sets the older build (termlink) apart from termlink_s, as values.
// main() picks one; everything else asks the profile, never the build.
// Where an algorithm differs (the older build's upload order and batch merge,
// its download look-up), the variant's version lives in a file of its own.
struct VariantProfile {
  std::string_view name;
  // Where an assigned id is written in the terminal's flash.
  std::wstring_view id_page;
  // The pause between the id request and reading the id.
  std::chrono::milliseconds id_wait;
  // Start-up passes zol.ini's link options ("LINK").
  bool link_options;
  // Start-up asks the flash type; without it the terminal is taken to have
  // the small data area wherever the two differ.
  bool flash_type;
  // Label1 is hidden on the tick that starts the speed change.
  bool hides_label_when_found;
  // The buttons are shown before a command word's operation runs.
  bool buttons_for_command_word;
  // load_text keeps NUL characters.
  bool keeps_nul;
  // Runs the site's pre.exe and post.exe around an upload and a download
  // when [File] EXT asks. The upload prepares copies
  // ini\ul_<name> and sorts them by key (else it reads the files directly
  // and keeps them in the sorted list's order); it pads its last record to
  // at least this many bytes (0: not at all).
  bool site_programs;
  bool prepared_copies;
  std::size_t last_record_min_length;
  // The download takes FIELDS and RECORD from [Download] before [File].
  bool download_section;
  // The system update writes the network block from ip.ini, and the forms'
  // lookup display copies fields (the MOV series).
  bool network_block;
  bool form_mov_series;
};

inline constexpr VariantProfile kCurrentBuild{
    .name = "termlink_s",
    .id_page = L"FF000",
    .id_wait = std::chrono::milliseconds(300),
    .link_options = true,
    .flash_type = true,
    .hides_label_when_found = false,
    .buttons_for_command_word = true,
    .keeps_nul = false,
    .site_programs = true,
    .prepared_copies = true,
    .last_record_min_length = 0,
    .download_section = true,
    .network_block = true,
    .form_mov_series = true,
};

inline constexpr VariantProfile kOlderBuild{
    .name = "termlink",
    .id_page = L"C4000",
    .id_wait = std::chrono::milliseconds(100),
    .link_options = false,
    .flash_type = false,
    .hides_label_when_found = true,
    .buttons_for_command_word = false,
    .keeps_nul = true,
    .site_programs = false,
    .prepared_copies = false,
    .last_record_min_length = 65,
    .download_section = false,
    .network_block = false,
    .form_mov_series = false,
};

// The devices the program talks through. Owned by main() (or a test).
struct Devices {
  Window& window;        // Form1 and its controls
  SerialPort& MSComm1;   // the link to the terminal
  Clock& clock;
  System& system;
  Processes& processes;
};

// Form1: start-up, the search timer, the service entry, operations.
struct FormState {
  bool service_mode = false;
  bool search_again = false;
  // The speed change and start-up have run: the terminal talks at 115200.
  bool link_up = false;
  // An operation (or a command word's run) is under way.
  bool busy = false;
};

// The terminal and the exchange under way.
struct LinkState {
  double term_id = 0;
  std::int16_t flash_id = 0;
  double next_id = 0;
  // The terminal reads numbers in hexadecimal: the start-up's lines leave it
  // so. Without a start-up (YEAR empty) it reads decimal, as it powered up.
  bool reads_hex = false;
  // What was received for the exchange under way.
  std::wstring rx_text;
  StreamDecoder rx_decoder{CodePage::gbk};
};

// Settings files: the files parsed during the operation under way (dropped
// when the next one starts), and the data layout's separators.
struct SettingsState {
  IniCache ini_cache;
  std::wstring data_names;
  std::wstring field_sep;
  std::wstring record_sep;
};

struct State {
  explicit State(Devices d, const VariantProfile& p = kCurrentBuild) : io(d), profile(p) {}

  Devices io;
  VariantProfile profile;
  // The text after the program name, unchanged. Only the frame reads it.
  std::wstring command_line;
  std::filesystem::path program_dir;

  // The language: texts and the code page of every file and of the line.
  bool lang_tw = false;
  CodePage code_page = CodePage::gbk;

  FormState form;
  LinkState link;
  SettingsState settings;

  // A path under the program directory, from its parts ("ini", "file.ini").
  std::filesystem::path program_path(std::wstring_view relative) const;
};

}  // namespace kyr
