// Finding the terminal and starting it up.
//
// The terminal hangs on one of the PC's serial ports at 19200 or 115200 bit/s
// and the PC knows neither. A search pass probes port numbers 1 to 256 at one
// speed, sending "ECHO" twice and looking for "%" in what comes back; passes
// alternate speeds, the first at 115200. Once found, the link moves to 115200
// ("U0115200"), and the start-up sequence reads the terminal's id and flash
// type, passes the link options, sets its clock and assigns an id to a
// terminal that has none.
#pragma once

#include <string>

#include "platform/clock.h"
#include "session/outcome.h"
#include "session/state.h"

namespace kyr {

// Timer1's interval that tells the next tick to run set_rtn.
inline constexpr int kFoundSignalInterval = 99;
// Counter values at or below this are not ids: the counter file is deleted.
inline constexpr double kLowestAssignableId = 100000000;

// One search pass. Sets Timer1's interval to 99 when a terminal answered,
// search_again when none did.
void search_rtn(State& state);
// Speed change, then init_rtn. Ends the program when the terminal does not
// answer at the new speed. The title shows the new speed only when a person
// is at the screen.
void set_rtn(State& state, const RunContext& run);
// The start-up sequence; ends with the buttons shown (bt_dis), which the
// older build leaves hidden for a command word.
void init_rtn(State& state, const RunContext& run);

// "DECIMAL 2026 12 06 23 49 25 0 RTC HEX ECHO" for that moment (Sunday).
std::wstring clock_line(const LocalTime& t);
// The id counter file in the program directory.
std::filesystem::path id_counter_path(const State& state);

}  // namespace kyr
