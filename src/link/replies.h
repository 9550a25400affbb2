// Talking to the terminal: a command line out, a reply in.
//
// Every exchange is the same: write one line of Forth text followed by CR,
// then poll the port for the reply the caller needs. One poll waits up to
// 5 ms for input (waking as soon as a byte arrives), processes pending window
// messages and reads whatever has arrived. A wait gives up after 2000 polls
// and at least 10 seconds; that, or a port that fails while open, is a lost
// link, and it ends the program.
#pragma once

#include <string_view>

#include "session/state.h"

namespace kyr {

inline constexpr int kPollLimit = 2000;

// Writes text + CR. Port failures are left for the next receive to detect.
void send_line(State& state, std::wstring_view text);

// Waits for "%" anywhere in rx_text (emptied first). On time-out: the
// lost-link box, also when a command word runs; no msg.txt.
void rec_ok(State& state);
// Waits until one poll reads something and appends it to rx_text. On time-out:
// "Error: " + the lost-link text in msg.txt with a command word, else the box.
void rec_data1(State& state);
// Collects rx_text (emptied first) until its last character is Chr(1).
void rec_data(State& state);
// Collects rx_text (emptied first) up to a final CR; term_id = its number.
void rec_kyrid(State& state);
// As rec_kyrid, for flash_id (rounded half to even; 0 outside 16 bits).
void rec_flash(State& state);

}  // namespace kyr
