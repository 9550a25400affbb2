// Pruning the PC's old backup copies of downloaded data, after a download.
#pragma once

#include <optional>
#include <string_view>

#include "session/state.h"

namespace kyr {

// Deletes the backups in data\bak older than 31 days. Never reports: the
// first file that cannot be deleted ends the pruning. Files whose names carry
// no backup stamp are not the program's and stay.
void delete_rtn(State& state);

// The date (yyyymmdd as a number) of a backup, from its name as the download
// and the merge write it: "<name><yyyymmdd>_<hhmmss>.txt" and
// "<name><yyyymmdd>_<hhmmss>xxx.txt". Nothing for any other name.
std::optional<double> backup_date(std::wstring_view file_name);

}  // namespace kyr
