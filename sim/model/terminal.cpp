#include "sim/model/terminal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "sim/model/forth_number.h"

namespace kyrsim {

namespace {

constexpr std::size_t kFlashBufferSize = 4096;
constexpr std::size_t kMaxStack = 256;

// Addresses of the model's variables and of the flash buffer. They lie far
// above the flash addresses the PC uses (FF000, 300000, ...), so a number and
// an address never meet by accident.
constexpr std::int64_t kEmitVectorAddress = 0x40000000;
constexpr std::int64_t kDataAreaAddress = 0x40000010;
constexpr std::int64_t kRecordCountAddress = 0x40000020;
constexpr std::int64_t kFlashBufferAddress = 0x50000000;

// Where the two program variants store an assigned id.
constexpr std::uint32_t kIdPages[] = {0xFF000, 0xC4000};

// A word needed more numbers than the stack held: the rest of the line is
// dropped, as the firmware's error handler does.
struct StackUnderflow {};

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
  const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(pieces, 1)), 1,
                                                    std::max<std::size_t>(reply.size(), 1));
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = reply.size() / count + (i < reply.size() % count ? 1 : 0);
    parts.push_back(reply.substr(start, length));
    start += length;
  }
  return parts;
}

}  // namespace

struct Terminal::Impl {
  Options options;
  int speed = 19200;
  int next_speed = 0;  // set by U0115200, taken at the end of the line
  int base = 10;
  Clock clock;
  int link_wifi = 0, link_mode = 0;
  bool link_set = false;
  std::int64_t emit_vector = 0;
  std::int64_t data_area = -1;
  std::int64_t record_count = -1;
  std::vector<std::string> records;
  std::string flash_buffer = std::string(kFlashBufferSize, '\xFF');
  std::map<std::uint32_t, std::string> flash;

  std::string line;  // bytes of the line being received
  std::vector<std::string> transcript;
  std::string received;
  int lines_interpreted = 0;

  std::vector<std::int64_t> stack;
  std::string reply;  // what the line being interpreted sends
  std::vector<std::string> outbox;
  bool noise_sent = false;

  using Word = std::function<void(Impl&)>;
  std::unordered_map<std::string, Word> dictionary;

  explicit Impl(Options opts) : options(std::move(opts)), speed(options.speed) { define_words(); }

  std::int64_t pop() {
    if (stack.empty()) throw StackUnderflow{};
    const std::int64_t value = stack.back();
    stack.pop_back();
    return value;
  }
  void push(std::int64_t value) {
    // A line of thousands of numbers is not something the PC sends; refuse
    // it like an underflow rather than grow without bound.
    if (stack.size() >= kMaxStack) throw StackUnderflow{};
    stack.push_back(value);
  }

  std::int64_t current_id() const {
    for (std::uint32_t page : kIdPages) {
      const auto found = flash.find(page);
      if (found == flash.end()) continue;
      const std::string& bytes = found->second;
      std::uint32_t raw = 0;
      for (int i = 3; i >= 0; --i) raw = (raw << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
      return static_cast<std::int32_t>(raw);
    }
    return std::llround(options.id);
  }

  void store(std::int64_t address, std::int64_t value) {
    if (address >= kFlashBufferAddress &&
        address <= kFlashBufferAddress + static_cast<std::int64_t>(kFlashBufferSize) - 4) {
      auto offset = static_cast<std::size_t>(address - kFlashBufferAddress);
      for (int i = 0; i < 4; ++i) {
        flash_buffer[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
      }
    } else if (address == kEmitVectorAddress) {
      emit_vector = value;
    } else if (address == kDataAreaAddress) {
      data_area = value;
    } else if (address == kRecordCountAddress) {
      record_count = value;
    }
    // Stores anywhere else reach memory the PC never reads back.
  }

  std::int64_t fetch(std::int64_t address) const {
    if (address >= kFlashBufferAddress &&
        address <= kFlashBufferAddress + static_cast<std::int64_t>(kFlashBufferSize) - 4) {
      auto offset = static_cast<std::size_t>(address - kFlashBufferAddress);
      std::uint32_t raw = 0;
      for (int i = 3; i >= 0; --i) {
        raw = (raw << 8) | static_cast<unsigned char>(flash_buffer[offset + static_cast<std::size_t>(i)]);
      }
      return static_cast<std::int32_t>(raw);
    }
    if (address == kEmitVectorAddress) return emit_vector;
    if (address == kDataAreaAddress) return data_area;
    if (address == kRecordCountAddress) return record_count;
    return 0;
  }

  void define_words() {
    auto constant = [](std::int64_t value) { return [value](Impl& t) { t.push(value); }; };
    auto nothing = [](Impl&) {};
    dictionary = {
        {"ECHO", [](Impl& t) { t.reply += '%'; }},
        {"U0115200", [](Impl& t) { t.next_speed = 115200; }},
        {"HEX", [](Impl& t) { t.base = 16; }},
        {"DECIMAL", [](Impl& t) { t.base = 10; }},
        {".", [](Impl& t) { t.reply += forth_number_text(t.pop(), t.base) + ' '; }},
        {"TX!", [](Impl& t) { t.reply += static_cast<char>(t.pop() & 0xFF); }},
        {"!",
         [](Impl& t) {
           const std::int64_t address = t.pop();
           t.store(address, t.pop());
         }},
        {"@", [](Impl& t) { t.push(t.fetch(t.pop())); }},
        {"+",
         [](Impl& t) {
           const std::int64_t b = t.pop();
           t.push(t.pop() + b);
         }},
        {"'E", constant(kEmitVectorAddress)},
        {"WW", constant(kDataAreaAddress)},
        {"WW+", constant(kRecordCountAddress)},
        {"'E0", nothing},
        {"THOME", nothing},
        {"TMSGCLS", nothing},
        {"TLINK", nothing},
        {"TBMP", [](Impl& t) { t.pop(); }},
        {"ID", [](Impl& t) { t.push(t.current_id()); }},
        {"FLASHID", [](Impl& t) { t.push(t.options.flash_type); }},
        {"LINK",
         [](Impl& t) {
           const std::int64_t mode = t.pop();
           const std::int64_t wifi = t.pop();
           t.link_wifi = static_cast<int>(wifi);
           t.link_mode = static_cast<int>(mode);
           t.link_set = true;
         }},
        {"RTC",
         [](Impl& t) {
           Clock c;
           c.weekday = static_cast<int>(t.pop());
           c.second = static_cast<int>(t.pop());
           c.minute = static_cast<int>(t.pop());
           c.hour = static_cast<int>(t.pop());
           c.day = static_cast<int>(t.pop());
           c.month = static_cast<int>(t.pop());
           c.year = static_cast<int>(t.pop());
           c.set = true;
           t.clock = c;
         }},
        {"FBUFFF", [](Impl& t) { t.flash_buffer.assign(kFlashBufferSize, '\xFF'); }},
        {"FBUF", constant(kFlashBufferAddress)},
        {"4K>FLASH", [](Impl& t) { t.flash[static_cast<std::uint32_t>(t.pop())] = t.flash_buffer; }},
        {"FXTOT", [](Impl& t) { t.records.clear(); }},
        {"FXD12", nothing},
    };
  }

  void run_word(const std::string& word) {
    if (const auto found = dictionary.find(word); found != dictionary.end()) {
      found->second(*this);
    } else if (const auto number = parse_forth_number(word, base)) {
      push(*number);
    }
  }

  void interpret(const std::string& text) {
    stack.clear();
    reply.clear();
    try {
      std::size_t pos = 0;
      while (pos < text.size()) {
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= ' ') ++pos;
        std::size_t end = pos;
        while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
        if (end > pos) run_word(text.substr(pos, end - pos));
        pos = end;
      }
    } catch (const StackUnderflow&) {
      // The rest of the line is dropped; what it sent so far is sent.
    }
    if (next_speed != 0) {
      speed = next_speed;
      next_speed = 0;
    }
    if (!reply.empty()) send(reply);
  }

  void send(const std::string& bytes) {
    if (!noise_sent && !options.faults.noise.empty()) outbox.push_back(options.faults.noise);
    noise_sent = true;
    for (std::string& piece : split_reply(bytes, options.faults.split_replies)) outbox.push_back(std::move(piece));
  }

  void end_of_line() {
    transcript.push_back(line);
    const int silent_after = options.faults.silent_after_lines;
    if (silent_after < 0 || lines_interpreted < silent_after) {
      ++lines_interpreted;
      interpret(line);
    }
    line.clear();
  }
};

Terminal::Terminal(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {}

void Terminal::receive(std::string_view bytes, int pc_speed) {
  Impl& t = *impl_;
  t.received.append(bytes);
  if (pc_speed != t.speed) return;
  for (char byte : bytes) {
    if (byte == '\r') {
      t.end_of_line();
    } else if (byte != '\n') {
      t.line.push_back(byte);
    }
  }
}

std::vector<std::string> Terminal::take_output() { return std::exchange(impl_->outbox, {}); }
bool Terminal::has_output() const { return !impl_->outbox.empty(); }

int Terminal::speed() const { return impl_->speed; }
int Terminal::base() const { return impl_->base; }
double Terminal::id() const { return static_cast<double>(impl_->current_id()); }
int Terminal::flash_type() const { return impl_->options.flash_type; }
const Clock& Terminal::clock() const { return impl_->clock; }
int Terminal::link_wifi() const { return impl_->link_wifi; }
int Terminal::link_mode() const { return impl_->link_mode; }
bool Terminal::link_set() const { return impl_->link_set; }
const std::map<std::uint32_t, std::string>& Terminal::flash() const { return impl_->flash; }
std::int64_t Terminal::data_area() const { return impl_->data_area; }
std::int64_t Terminal::record_count() const { return impl_->record_count; }
const std::vector<std::string>& Terminal::records() const { return impl_->records; }
void Terminal::add_record(std::string record) { impl_->records.push_back(std::move(record)); }
int Terminal::lines_interpreted() const { return impl_->lines_interpreted; }
const std::vector<std::string>& Terminal::transcript() const { return impl_->transcript; }
const std::string& Terminal::received_bytes() const { return impl_->received; }

std::string Terminal::dump() const {
  const Impl& t = *impl_;
  std::string out;
  auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append("=").append(value).append("\n");
  };
  line("id", forth_number_text(t.current_id(), 10));
  line("flash_type", std::to_string(t.options.flash_type));
  std::string clock_text;
  if (t.clock.set) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d w%d", t.clock.year, t.clock.month,
                  t.clock.day, t.clock.hour, t.clock.minute, t.clock.second, t.clock.weekday);
    clock_text = buffer;
  }
  line("clock", clock_text);
  line("link", t.link_set ? std::to_string(t.link_wifi) + " " + std::to_string(t.link_mode) : "");
  line("base", std::to_string(t.base));
  line("speed", std::to_string(t.speed));
  line("data_area", t.data_area < 0 ? "" : forth_number_text(t.data_area, 16));
  line("record_count", t.record_count < 0 ? "" : std::to_string(t.record_count));
  line("records", std::to_string(t.records.size()));
  for (const auto& [address, page] : t.flash) {
    line("flash." + forth_number_text(address, 16), hex_bytes(std::string_view(page).substr(0, 16)));
  }
  for (const std::string& text : t.transcript) line("line", text);
  return out;
}

}  // namespace kyrsim
