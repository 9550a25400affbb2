/*
 * Holds the table of operations and finds an entry by command line or by button. The table is
 * built once, on the first call, and lives for the whole program, so the span and the pointers
 * into it stay valid. Both lookups return the first matching entry in table order.
 */
#include "shell/operations.h"

#include <array>
#include <string>

#include "download/download.h"
#include "download/merge.h"
#include "link/clear_data.h"
#include "platform/text.h"
#include "sysupdate/sysupdate.h"
#include "upload/upload.h"

namespace kyr {

std::span<const Operation> operations() {
  static const std::array table{
      Operation{.button = Button::ul, .command_word = L"UPLOAD", .run = ul_Click},
      Operation{.button = Button::dl,
                .command_word = L"DOWNLOAD",
                .run = [](State& state, const RunContext& run) { return dl_Click(state, run, DownloadMode::data_files); }},
      Operation{.command_word = L"DOWNLOAD#",
                .run = [](State& state, const RunContext& run) { return dl_Click(state, run, DownloadMode::stamped); }},
      Operation{.button = Button::sys, .command_word = L"SYSTEM", .run = sys_Click, .keeps_buttons = true},
      Operation{.button = Button::del, .run = del_Click, .keeps_buttons = true},
      Operation{.command_word = L"READ", .run = read_command, .keeps_buttons = true, .before_search = true},
  };
  return table;
}

const Operation* operation_for(std::wstring_view command_line, Stage stage) {
  const std::wstring upper = to_upper(command_line);
  for (const Operation& operation : operations()) {
    // Button-only entries never match a line, and each stage considers only its own entries.
    if (operation.command_word.empty() || operation.before_search != (stage == Stage::before_search)) continue;
    const std::wstring_view word = operation.command_word;
    // Example: "download" is upper-cased to "DOWNLOAD" and names the second entry, while only
    // "DOWNLOAD#" names the stamped one; "read abc" names READ by its first four letters.
    const bool named = operation.before_search
                           ? command_line.size() >= word.size() && iequals(command_line.substr(0, word.size()), word)
                           : upper == word;
    if (named) return &operation;
  }
  return nullptr;
}

const Operation* operation_for(Button button) {
  for (const Operation& operation : operations()) {
    // An entry without a button holds an empty optional, which never equals a button.
    if (operation.button == button) return &operation;
  }
  return nullptr;
}

}  // namespace kyr
