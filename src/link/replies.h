// Talking to the terminal: a command line out, a reply in.
//
// Every exchange is the same: write one line of Forth text followed by CR,
// then poll the port for the reply the caller needs. One poll waits up to
// 5 ms for input (waking as soon as a byte arrives), processes pending window
// messages and reads whatever has arrived. A wait gives up after 2000 polls
// and at least 10 seconds, whatever arrives meanwhile: a reply that never
// ends, or a terminal that floods the line, does not keep it going. A reply
// longer than kMaxReply characters, far beyond any the dialogue expects, a
// port that fails, and a wait that gives up are a lost link: the
// OperationError with the lost-link text, which ends the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "session/state.h"

namespace kyr {

inline constexpr int kPollLimit = 2000;
inline constexpr std::size_t kMaxReply = 1 << 20;

// Writes text + CR. A port that fails or is not open is a lost link.
void send_line(State& state, std::wstring_view text);
// Writes a data block followed by one 00 byte. A port that fails or is not
// open is a lost link.
void send_block(State& state, std::string_view bytes);
// As send_block; false when the port failed or is not open.
bool write_block(State& state, std::string_view bytes);
// Writes text + CR; false when the port failed or is not open. For the
// search, where that only means "no terminal here", and for lines whose
// failure the next acknowledgement finds out.
bool write_line(State& state, std::wstring_view text);

// Waits for "%" anywhere in rx_text (emptied first).
void rec_ok(State& state);

// A line and its acknowledgement.
void send_and_wait(State& state, std::wstring_view line);
// The first line of a definition sent in two: the terminal reads on without
// an acknowledgement, so a fixed pause gives it time to take the line.
inline constexpr std::chrono::milliseconds kDefinitionPause{300};
void send_and_pause(State& state, std::wstring_view line);
// Waits until one poll reads something and appends it to rx_text.
void rec_data1(State& state);
// Collects a block reply into rx_text (emptied first): records, each ended
// by 02, then 01. A record may carry a 01 of its own (a barcode can), so a
// 01 ends the reply at once only where no record can go on: right after a
// 02, or as the whole reply (an empty block). After any other character a
// final 01 ends the reply only when nothing more arrives for kReplyGrace:
// longer than a USB serial adapter holds back what it received (16 ms by
// default) and than the pieces of a split reply lie apart, and never paid
// by a reply that ends the ordinary way.
inline constexpr std::chrono::milliseconds kReplyGrace{50};
void rec_data(State& state);
// Collects rx_text (emptied first) up to a final CR; term_id = its number.
void rec_kyrid(State& state);
// As rec_kyrid, for flash_id (rounded half to even; 0 outside 16 bits).
void rec_flash(State& state);

// Throws the lost-link failure.
[[noreturn]] void link_lost(const State& state);

}  // namespace kyr
