// The KYR terminal as the PC can observe it: a small Forth-like interpreter
// with a number base, an acknowledgement word, number replies, a clock, a
// flash image and a record store, listening at one speed and able to
// misbehave on purpose.
//
// The model is pure: bytes in (with the speed the PC's port ran at), bytes
// out. kyrsim serves it on a pseudo-terminal; unit tests use it in-process
// through MemoryPort.
//
// How it listens: in line mode the bytes up to CR form a line (LF is
// dropped), which the interpreter (sim/model/machine.h) runs; everything one
// line sends is one reply. A word that reads the line itself (KEY, in the
// upload's transfer word) switches to raw mode: every byte then goes to that
// word as it is, CR and 00 included, until the word is done, and what the
// word sends before it waits and when it is done go out at once.
//
// The words, by group (sim/model/words_*.cpp):
//   core      ECHO . TX! HEX DECIMAL ! @ C! C@ +! FILL CMOVE PACK$ PARSE
//             DUP DROP SWAP OVER ROT 2DUP 2DROP DUPDUP >R R> R@ PRESET
//             + - * / MOD AND OR XOR = < > 1+ 1- CELL+ 4+ +=4, and
//             : ; IF ELSE THEN BEGIN AGAIN UNTIL FOR NEXT EXIT KEY
//   link      U0115200 (from the next line on), ID FLASHID 'E 'E0, LINK,
//             RTC, and the screen words THOME TMSGCLS TLINK TOK TBMP
//   flash     FBUF FBUFFF FBUFX, 4K>FLASH >FLASH FX4K FXD02 FXSYS, and the
//             pointers I J K with I@ I! J@ J! K@ K!
//   records   WW WW+ FXTOT FXD12, >DATA and >DATA+ ( n -- ): block n of the
//             record store, 31 records each followed by 02, then 01
//   settings  FBUF20 W>F MSG> FI>, F>0 FRM+ (form n is what the PC's F>>
//             stored from K to I)
// The PC defines F>>, ##PWR, UL1 and UL2 itself out of these.
// The id that ID reports is the one stored at FF000 (or C4000, where the
// older program writes it) once such a page was written: a signed 32-bit
// little-endian number at the start of the page, so an erased page reads -1.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The network block the system update wrote at 1000: two texts and the
// cells as stored (addresses with their last octet in the top byte, as the
// PC writes them; the port cell holds the remote port above the local one).
struct NetworkBlock {
  std::string ssid, key;
  std::uint32_t local_ip = 0, mask = 0, gateway = 0, dns = 0, remote_ip = 0, port = 0;

  bool operator==(const NetworkBlock&) const = default;
};

// One user of the user block at 2000: its four cells in memory order (the
// first three fields, then the fourth and fifth field in one cell).
using User = std::array<std::uint32_t, 4>;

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
  // Flash image: address -> 4 KB page, for every page 4K>FLASH or >FLASH
  // wrote (erased bytes read FF).
  const std::map<std::uint32_t, std::string>& flash() const;
  // The data-area value last stored into WW (e.g. 0x300000), -1 until then.
  std::int64_t data_area() const;
  // The record count last stored into WW+, -1 until then.
  std::int64_t record_count() const;
  // The collected records, each as the terminal sends it without its 02
  // terminator (fields separated by 03); >DATA serves them, >DATA+ serves
  // the plus store; FXTOT empties both. Tests put records in.
  const std::vector<std::string>& records() const;
  void add_record(std::string record);
  const std::vector<std::string>& plus_records() const;
  void add_plus_record(std::string record);
  // What the system update stored: W>F slots, MSG> texts, and the forms
  // (number and the lines F>> stored for it), in the order FRM+ came.
  const std::map<std::int64_t, std::int64_t>& settings() const;
  const std::map<std::int64_t, std::string>& messages() const;
  const std::vector<std::pair<std::int64_t, std::vector<std::string>>>& forms() const;
  // The blocks as the flash holds them: the network block (once page 1000
  // was written), the users of page 2000, and every text stored in the form
  // program area from 4000, filed by FRM+ or not.
  std::optional<NetworkBlock> network() const;
  std::vector<User> users() const;
  std::vector<std::string> form_program() const;
  // Words the interpreter met and did not know, in order. They were skipped
  // (the terminal's error message is nothing the PC reads); a test that
  // expects none finds a word the model lacks.
  const std::vector<std::string>& unknown_words() const;
  // The raw bytes each transfer (a word reading the line itself) took.
  const std::vector<std::string>& blocks() const;
  // A word ran without end; the terminal answers nothing from then on.
  bool hung() const;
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
  //   plus_records=0              how many records the plus store holds
  //   setting.E=7EE07DF           W>F slot=value, hexadecimal, by slot
  //   message.1E=<text>           MSG> texts, by number (hexadecimal)
  //   network.ssid=<text>         the network block, once page 1000 was
  //   network.key=<text>          written: its two texts, then its cells,
  //   network.local_ip=0A01A8C0   the addresses in eight hex digits as the
  //   network.mask=00FFFFFF       PC sends them
  //   network.gateway=...   network.dns=...   network.remote_ip=...
  //   network.port=1F401F41       the port cell, hexadecimal
  //   user.1=1 4D2 0 50006        the users of page 2000, from 1: four
  //                               cells, hexadecimal, in memory order
  //   program=<text>              every text stored in the form program
  //                               area from 4000, in order
  //   form.C=<line>               a line F>> stored for form C (hexadecimal);
  //                               one per line, forms in the order FRM+ came
  //   page.100000=<the page in hexadecimal, trailing FF bytes dropped>
  //                               every flash page written, ascending
  //   block=<the bytes of one transfer, hexadecimal>   one per transfer
  std::string dump() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace kyrsim
