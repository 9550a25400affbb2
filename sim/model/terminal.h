// The KYR terminal as the PC can observe it: a small Forth-like interpreter
// with a number base, an acknowledgement word, number replies, a clock, a
// flash image and a record store, listening at one speed and able to
// misbehave on purpose.
//
// The model is pure: bytes in (with the speed the PC's port ran at), bytes
// out. kyrsim serves it on a pseudo-terminal; unit tests use it in-process
// through MemoryPort.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kyrsim {

struct Faults {
  int silent_after_lines = -1;  // stop answering after this many lines (-1: never)
  int split_replies = 1;        // send each reply in this many pieces
  std::string noise;            // bytes sent before the first reply
};

struct Options {
  int speed = 19200;            // the speed the terminal listens at
  double id = -1;               // ID: -1 means the terminal has no id
  int flash_type = 0;           // FLASHID: 8 = larger data area
  Faults faults;
};

struct Clock {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
  bool set = false;
};

class Terminal {
 public:
  explicit Terminal(Options options = {});

  // Bytes from the PC, sent while the PC's port ran at pc_speed. Bytes at
  // another speed than the terminal listens at are lost as line noise.
  void receive(std::string_view bytes, int pc_speed);

  // What the terminal has sent since the last call, in the pieces it sent it
  // (a split fault makes more pieces). Empty when nothing is waiting.
  std::vector<std::string> take_output();
  bool has_output() const;

  int speed() const;
  int base() const;  // 10 or 16
  double id() const;
  int flash_type() const;
  const Clock& clock() const;
  int link_wifi() const;
  int link_mode() const;
  bool link_set() const;
  // Flash image: address -> 4 KB page, as written by 4K>FLASH.
  const std::map<std::uint32_t, std::string>& flash() const;

  // Every line received (without its CR), in order, at the right speed.
  const std::vector<std::string>& transcript() const;
  // Every byte received, whatever the speed.
  const std::string& received_bytes() const;

  // A text dump of the state: id, flash type, clock, link options, base,
  // speed, flash pages (hexadecimal), transcript.
  std::string dump() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace kyrsim
