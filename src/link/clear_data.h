// Clearing the terminal's collected records.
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

}  // namespace kyr
