/*
 * Holds the terminal model behind a shared Impl that owns the Device and the Machine built on it.
 * Bytes reach Impl only when the PC's speed matches the device's; in line mode they gather up to
 * CR and the machine interprets the line, while in raw mode each byte is handed straight to the
 * waiting word and kept in the current transfer block. After every stop, carry_on settles the
 * mode, applies a pending speed change and moves the machine's output into the outbox, adding
 * noise and splitting pieces as the faults ask. The accessors and dump read the device, the
 * machine and the flash blocks back without changing them.
 */
#include "sim/model/terminal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "sim/model/device.h"
#include "sim/model/forth_number.h"
#include "sim/model/machine.h"
#include "sim/model/system_blocks.h"
#include "sim/model/words.h"

namespace kyrsim {

namespace {

// Where the two program variants store an assigned id.
constexpr std::uint32_t kIdPages[] = {0xFF000, 0xC4000};

// Two upper-case digits per byte, high nibble first: the bytes 1F A0 give "1FA0".
std::string hex_bytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    text.push_back("0123456789ABCDEF"[byte >> 4]);
    text.push_back("0123456789ABCDEF"[byte & 15]);
  }
  return text;
}

// Cuts a reply into `pieces` parts of nearly equal length (never an empty one).
std::vector<std::string> split_reply(const std::string& reply, int pieces) {
  // The piece count is held between 1 and the reply length, so more pieces than bytes gives one
  // byte each: 5 bytes in 10 pieces make 5 pieces.
  const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(pieces, 1)), 1,
                                                    std::max<std::size_t>(reply.size(), 1));
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The remainder goes one byte each to the first pieces: 5 bytes in 3 pieces give 5/3 = 1 with
    // remainder 2, so lengths 2, 2 and 1.
    const std::size_t length = reply.size() / count + (i < reply.size() % count ? 1 : 0);
    parts.push_back(reply.substr(start, length));
    start += length;
  }
  return parts;
}

// Always eight digits with leading zeros, unlike cell_hex: C0A8010A stays as it is and 0xFFFFFF
// becomes 00FFFFFF.
std::string eight_hex_digits(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value));
  return buffer;
}

std::string cell_hex(std::uint32_t value) { return forth_number_text(value, 16); }

std::string user_text(const User& user) {
  std::string text;
  // Cells are joined by single spaces, with none before the first.
  for (std::uint32_t cell : user) text.append(text.empty() ? "" : " ").append(cell_hex(cell));
  return text;
}

// Line is a template parameter so dump can pass its own local lambda; the keys go out in this
// fixed order.
template <typename Line>
void dump_network(const NetworkBlock& network, Line& line) {
  line("network.ssid", network.ssid);
  line("network.key", network.key);
  line("network.local_ip", eight_hex_digits(network.local_ip));
  line("network.mask", eight_hex_digits(network.mask));
  line("network.gateway", eight_hex_digits(network.gateway));
  line("network.dns", eight_hex_digits(network.dns));
  line("network.remote_ip", eight_hex_digits(network.remote_ip));
  line("network.port", cell_hex(network.port));
}

std::string clock_text(const Clock& clock) {
  // Until RTC set the clock the value is empty, so dump prints "clock=".
  if (!clock.set) return {};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d w%d", clock.year, clock.month, clock.day,
                clock.hour, clock.minute, clock.second, clock.weekday);
  return buffer;
}

}  // namespace

// The first page of kIdPages that was written decides, FF000 before C4000, even when the other was
// written too; only when neither was written does the configured id count, rounded to the nearest
// integer.
Cell Device::current_id() const {
  for (std::uint32_t page : kIdPages) {
    if (flash.pages().count(page) == 0) continue;
    std::uint32_t raw = 0;
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | flash.byte(page + static_cast<std::uint32_t>(i));
    // Four bytes read little-endian and taken as signed, so an erased page (FF FF FF FF) reports
    // -1.
    return static_cast<std::int32_t>(raw);
  }
  return std::llround(options.id);
}

struct Terminal::Impl {
  enum class Mode { line, raw };

  // device is declared before machine, so it is built first and the machine can hold it; the word
  // groups are defined only after both exist.
  explicit Impl(Options options) : device(std::move(options)), machine(device) {
    define_core_words(machine);
    define_link_words(machine);
    define_flash_words(machine);
    define_record_words(machine);
    define_settings_words(machine);
  }

  Device device;
  Machine machine;
  Mode mode = Mode::line;
  std::string line;  // bytes of the line being received
  // Every line received at the right speed, kept even when the terminal no longer answers.
  std::vector<std::string> transcript;
  // One entry per transfer: the raw bytes a key-reading word took.
  std::vector<std::string> blocks;
  std::string received;
  int lines_interpreted = 0;
  // Reply pieces waiting for take_output.
  std::vector<std::string> outbox;
  // Set at the first reply, so noise precedes only that one.
  bool noise_sent = false;

  // In raw mode CR and LF are not special: each byte goes to the transfer block and to the waiting
  // word at once.
  void receive(std::string_view bytes) {
    for (char byte : bytes) {
      if (mode == Mode::raw) {
        // carry_on added a block when it entered raw mode, so back() exists here.
        blocks.back().push_back(byte);
        carry_on(machine.key(static_cast<std::uint8_t>(byte)));
      } else if (byte == '\r') {
        end_of_line();
      } else if (byte != '\n') {
        line.push_back(byte);
      }
    }
  }

  bool answers() const {
    const int silent_after = device.options.faults.silent_after_lines;
    // A negative limit never silences; otherwise the terminal stops once lines_interpreted reaches
    // it.
    return !machine.hung() && (silent_after < 0 || lines_interpreted < silent_after);
  }

  void end_of_line() {
    transcript.push_back(line);
    if (answers()) {
      // Counted only when answered, so the count halts at the silence limit while the transcript
      // keeps growing.
      ++lines_interpreted;
      carry_on(machine.interpret_line(line));
    }
    // Cleared whether or not the line ran, so an unanswered line leaves nothing behind.
    line.clear();
  }

  // After the interpreter stopped: either the line is done, or a word waits
  // for raw bytes. What it sent so far goes out either way.
  void carry_on(Machine::Status status) {
    if (status == Machine::Status::waiting_for_key) {
      // A new block opens only when leaving line mode, so a word that waits for many bytes fills a
      // single block.
      if (mode == Mode::line) blocks.emplace_back();
      mode = Mode::raw;
    } else {
      mode = Mode::line;
      // The new speed takes effect only after the line finished, so the following line must come
      // at it; exchange also resets next_speed to 0.
      if (device.next_speed != 0) device.speed = std::exchange(device.next_speed, 0);
    }
    // Taken at every stop, including while a word waits for raw bytes, so what it sent so far goes
    // out before the rest of the transfer arrives.
    const std::string reply = machine.take_output();
    if (!reply.empty()) send(reply);
  }

  void send(const std::string& bytes) {
    // The noise is queued ahead of the first reply only; noise_sent is set even when there is no
    // noise.
    if (!noise_sent && !device.options.faults.noise.empty()) outbox.push_back(device.options.faults.noise);
    noise_sent = true;
    for (std::string& piece : split_reply(bytes, device.options.faults.split_replies)) {
      outbox.push_back(std::move(piece));
    }
  }
};

// Held by shared_ptr, so copies of a Terminal share one state.
Terminal::Terminal(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {}

void Terminal::receive(std::string_view bytes, int pc_speed) {
  // Every byte is logged first; bytes at a wrong speed stop here and never touch the line being
  // gathered.
  impl_->received.append(bytes);
  if (pc_speed != impl_->device.speed) return;
  impl_->receive(bytes);
}

// Hands over the pieces and leaves the outbox empty.
std::vector<std::string> Terminal::take_output() { return std::exchange(impl_->outbox, {}); }
bool Terminal::has_output() const { return !impl_->outbox.empty(); }

int Terminal::speed() const { return impl_->device.speed; }
int Terminal::base() const { return impl_->machine.base(); }
double Terminal::id() const { return static_cast<double>(impl_->device.current_id()); }
int Terminal::flash_type() const { return impl_->device.options.flash_type; }
const Clock& Terminal::clock() const { return impl_->device.clock; }
int Terminal::link_wifi() const { return impl_->device.link_wifi; }
int Terminal::link_mode() const { return impl_->device.link_mode; }
bool Terminal::link_set() const { return impl_->device.link_set; }
const std::map<std::uint32_t, std::string>& Terminal::flash() const { return impl_->device.flash.pages(); }

std::int64_t Terminal::data_area() const {
  const Memory& memory = impl_->device.memory;
  // stored() tells a cell never written (-1) from one holding 0.
  return memory.stored(kDataAreaAddress) ? memory.cell(kDataAreaAddress) : -1;
}

std::int64_t Terminal::record_count() const {
  const Memory& memory = impl_->device.memory;
  return memory.stored(kRecordCountAddress) ? memory.cell(kRecordCountAddress) : -1;
}

const std::vector<std::string>& Terminal::records() const { return impl_->device.records; }
void Terminal::add_record(std::string record) { impl_->device.records.push_back(std::move(record)); }
const std::vector<std::string>& Terminal::plus_records() const { return impl_->device.plus_records; }
void Terminal::add_plus_record(std::string record) { impl_->device.plus_records.push_back(std::move(record)); }
const std::map<std::int64_t, std::int64_t>& Terminal::settings() const { return impl_->device.settings; }
const std::map<std::int64_t, std::string>& Terminal::messages() const { return impl_->device.messages; }
const std::vector<std::pair<std::int64_t, std::vector<std::string>>>& Terminal::forms() const {
  return impl_->device.forms;
}
// network, users and form_program read the flash anew at each call, so they follow every later
// write.
std::optional<NetworkBlock> Terminal::network() const { return read_network_block(impl_->device.flash); }
std::vector<User> Terminal::users() const { return read_users(impl_->device.flash); }
std::vector<std::string> Terminal::form_program() const {
  // The scan runs from the form program area up to the lookup tables and ends earlier at the first
  // erased cell.
  return read_stored_texts(impl_->device.flash, kFormProgramArea, kLookupArea);
}
const std::vector<std::string>& Terminal::unknown_words() const { return impl_->machine.unknown_words(); }
const std::vector<std::string>& Terminal::blocks() const { return impl_->blocks; }
bool Terminal::hung() const { return impl_->machine.hung(); }
int Terminal::lines_interpreted() const { return impl_->lines_interpreted; }
const std::vector<std::string>& Terminal::transcript() const { return impl_->transcript; }
const std::string& Terminal::received_bytes() const { return impl_->received; }

std::string Terminal::dump() const {
  const Impl& t = *impl_;
  const Device& d = t.device;
  std::string out;
  auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append("=").append(value).append("\n");
  };
  // Hexadecimal here comes from forth_number_text, without the padding of eight_hex_digits.
  auto hex = [](std::int64_t value) { return forth_number_text(value, 16); };
  line("id", forth_number_text(d.current_id(), 10));
  line("flash_type", std::to_string(d.options.flash_type));
  line("clock", clock_text(d.clock));
  line("link", d.link_set ? std::to_string(d.link_wifi) + " " + std::to_string(d.link_mode) : "");
  line("base", std::to_string(t.machine.base()));
  line("speed", std::to_string(d.speed));
  line("data_area", data_area() < 0 ? "" : hex(data_area()));
  line("record_count", record_count() < 0 ? "" : std::to_string(record_count()));
  line("records", std::to_string(d.records.size()));
  // Only the first 16 bytes of each page are shown here; the full pages come near the end.
  for (const auto& [address, page] : d.flash.pages()) {
    line("flash." + hex(address), hex_bytes(std::string_view(page).substr(0, 16)));
  }
  for (const std::string& text : t.transcript) line("line", text);
  line("plus_records", std::to_string(d.plus_records.size()));
  for (const auto& [slot, value] : d.settings) line("setting." + hex(slot), hex(value));
  for (const auto& [number, text] : d.messages) line("message." + hex(number), text);
  // Nothing about the network appears until page 1000 was written.
  if (const std::optional<NetworkBlock> network = this->network()) dump_network(*network, line);
  int user_number = 0;
  // Users are numbered from 1 in stored order.
  for (const User& user : users()) line("user." + std::to_string(++user_number), user_text(user));
  for (const std::string& text : form_program()) line("program", text);
  for (const auto& [number, lines] : d.forms) {
    // The same key repeats once for each line of a form.
    for (const std::string& text : lines) line("form." + hex(number), text);
  }
  for (const auto& [address, page] : d.flash.pages()) {
    // Trailing erased bytes are dropped: a page starting 12 34 followed only by FF gives used = 1
    // and the value "1234"; an all-FF page finds nothing and gives an empty value.
    const std::size_t used = page.find_last_not_of('\xFF');
    line("page." + hex(address), hex_bytes(std::string_view(page).substr(0, used == std::string::npos ? 0 : used + 1)));
  }
  for (const std::string& block : t.blocks) line("block", hex_bytes(block));
  return out;
}

}  // namespace kyrsim
