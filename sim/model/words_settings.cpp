#include "sim/model/system_blocks.h"
#include "sim/model/words.h"

namespace kyrsim {

namespace {

// Where MSG> puts message n in the settings block: 32 bytes each, after the
// setting slots.
constexpr Cell kMessagesOffset = 0x100;
constexpr std::size_t kMessageSize = 0x20;
constexpr Cell kMostMessages = 0x40;

void define_system_block_words(Machine& m) {
  // A settings block starts blank, written from its start.
  m.define("FBUF20", [](Machine& t) {
    t.device().memory.flash_buffer().assign(kPageSize, ' ');
    t.device().memory.set_cell(kIAddress, kFlashBufferAddress);
  });
  m.define("W>F", [](Machine& t) {  // ( value slot -- )
    const Cell slot = t.pop() & 0xFF;
    const Cell value = t.pop();
    Device& d = t.device();
    d.memory.set_cell(kFlashBufferAddress + 4 * slot, value);
    d.settings[slot] = value;
  });
  m.define("MSG>", [](Machine& t) {  // ( n -- ) the text up to `
    const Cell number = t.pop();
    const std::string text(t.parse('`').second);
    if (number < 0 || number >= kMostMessages) throw Abort{};
    Device& d = t.device();
    d.memory.set_bytes(kFlashBufferAddress + kMessagesOffset + number * static_cast<Cell>(kMessageSize),
                       std::string_view(text).substr(0, kMessageSize));
    d.messages[number] = text;
  });
  // The text up to ` goes to I, which moves past it.
  m.define("FI>", [](Machine& t) {
    const std::string text(t.parse('`').second);
    Memory& memory = t.device().memory;
    const Cell at = memory.cell(kIAddress);
    memory.set_bytes(at, text);
    memory.set_cell(kIAddress, at + static_cast<Cell>(text.size()));
  });
}

void define_form_words(Machine& m) {
  m.define("F>0", [](Machine&) {});
  // ( n -- ) what was stored since the last form (from K to I) is form n.
  m.define("FRM+", [](Machine& t) {
    const Cell number = t.pop();
    Device& d = t.device();
    const Cell from = d.memory.cell(kKAddress);
    const Cell to = d.memory.cell(kIAddress);
    d.forms.emplace_back(number, read_stored_texts(d.flash, static_cast<std::uint32_t>(from),
                                                   static_cast<std::uint32_t>(to)));
    d.memory.set_cell(kKAddress, to);
  });
}

}  // namespace

void define_settings_words(Machine& machine) {
  define_system_block_words(machine);
  define_form_words(machine);
}

}  // namespace kyrsim
