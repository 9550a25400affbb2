// Clearing the terminal's collected records, and pruning the PC's old backup
// copies of downloaded data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/outcome.h"
#include "session/state.h"

namespace kyr {

// The clear-data button: after the confirmation code, empties the terminal's
// record store and data area and says so; the buttons stay as they are. A
// wrong or cancelled answer sends nothing.
Outcome del_Click(State& state, const RunContext& run);

// Whether the terminal is in hexadecimal already: the download has set it;
// the clear-data button has to.
enum class NumberBase { set_hex, already_hex };

// Sends the two lines that empty the terminal's records, each acknowledged
// (rec_ok): the record count, then the data area, whose size depends on the
// flash type (700000 for type 8, else 300000; the older build knows only the
// latter).
void clear_terminal_data(State& state, NumberBase base);

// Deletes the backups in data\bak older than 31 days. Never reports: the
// first file that cannot be deleted ends the pruning. Files whose names carry
// no backup stamp are not the program's and stay.
void delete_rtn(State& state);

// The date (yyyymmdd as a number) of a backup, from its name as the download
// and the merge write it: "<name><yyyymmdd>_<hhmmss>.txt" and
// "<name><yyyymmdd>_<hhmmss>xxx.txt". Nothing for any other name.
std::optional<double> backup_date(std::wstring_view file_name);

}  // namespace kyr
