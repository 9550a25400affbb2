// The KYR terminal as the PC can observe it: a small Forth-like interpreter
// with a number base, an acknowledgement word, number replies, a clock, a
// flash image and a record store, listening at one speed and able to
// misbehave on purpose.
//
// The model is pure: bytes in (with the speed the PC's port ran at), bytes
// out. kyrsim serves it on a pseudo-terminal; unit tests use it in-process
// through MemoryPort.
//
// How it interprets: a line is the bytes up to CR (LF is dropped). Its words,
// separated by blanks, run left to right; a word that is not in the model's
// dictionary is read as a number in the current base, and one that is
// neither is ignored (the real terminal prints an error the PC never reads).
// A word that finds too few numbers on the stack abandons the rest of its
// line, as the firmware does. The stack is emptied at the start of every
// line, so that the arguments of a word the model does not know cannot shift
// the arguments of later lines. Everything one line sends is one reply.
//
// Dictionary:
//   ECHO                 sends "%"
//   U0115200             listen at 115200 from the next line on
//   HEX DECIMAL          number base
//   .                    ( n -- ) sends n in the current base and a space
//   TX!                  ( c -- ) sends the byte c
//   ! @ +                ( n a -- ) store, ( a -- n ) fetch, ( a b -- a+b )
//   'E WW WW+            variables (output vector, data-area pointer, record
//                        count)
//   'E0 THOME TMSGCLS TLINK   accepted, no effect
//   TBMP                 ( n -- ) shows a picture; no effect here
//   ID FLASHID           ( -- n ) the id and the flash type
//   LINK                 ( wifi link -- ) link options
//   RTC                  ( y m d h min s weekday -- ) sets the clock
//   FBUFFF               fills the 4 KB flash buffer with FF
//   FBUF                 ( -- a ) the address of the flash buffer; ! into it
//                        stores the number as 4 bytes, little-endian
//   4K>FLASH             ( a -- ) writes the buffer into the flash at a
//   FXTOT                empties the record store
//   FXD12                erases the data area
// The id that ID reports is the one stored at FF000 (or C4000, where the
// older program writes it) once such a page was written: a signed 32-bit
// little-endian number at the start of the page, so an erased page reads -1.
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

// The terminal's real-time clock, as the PC last set it (RTC).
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
  // The data-area value last stored into WW (e.g. 0x300000), -1 until then.
  std::int64_t data_area() const;
  // The record count last stored into WW+, -1 until then.
  std::int64_t record_count() const;
  // The collected records; FXTOT empties them. Tests put records in.
  const std::vector<std::string>& records() const;
  void add_record(std::string record);
  // How many lines were interpreted (a silent terminal stops counting).
  int lines_interpreted() const;

  // Every line received (without its CR), in order, at the right speed.
  const std::vector<std::string>& transcript() const;
  // Every byte received, whatever the speed.
  const std::string& received_bytes() const;

  // A text dump of the state, one "key=value" line each, in this order:
  //   id=-1                       the id ID would report, decimal
  //   flash_type=8
  //   clock=2026-12-06 23:49:25 w0   (empty value until RTC)
  //   link=1 0                    wifi and link (empty until LINK)
  //   base=16
  //   speed=115200
  //   data_area=300000            hexadecimal (empty until stored)
  //   record_count=0              decimal (empty until stored)
  //   records=12                  how many records are held
  //   flash.FF000=<first 16 bytes of the page, upper-case hexadecimal>
  //                               one line per page, ascending address
  //   line=<a transcript line, byte for byte>   one per line, in order
  std::string dump() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace kyrsim
