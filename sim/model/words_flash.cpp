#include <algorithm>

#include "sim/model/system_blocks.h"
#include "sim/model/words.h"

namespace kyrsim {

namespace {

// FXD02 erases the lookup tables of the upload, from kLookupArea up to the
// data area.
constexpr std::uint32_t kDataAreaSmall = 0x300000;
constexpr std::uint32_t kDataAreaLarge = 0x700000;
// FXSYS erases what the system update rebuilds: the form program area
// (from 3000, below the first form at 4000) up to the older program's id
// page, which it keeps.
constexpr std::uint32_t kSystemAreaFrom = 0x3000;
constexpr std::uint32_t kSystemAreaTo = 0xC0000;

std::uint32_t flash_address(Cell value) { return static_cast<std::uint32_t>(value & 0xFFFFFFFF); }

void define_pointer(Machine& m, const std::string& name, Cell address) {
  m.define(name, [address](Machine& t) { t.push(address); });
  m.define(name + "@", [address](Machine& t) { t.push(t.device().memory.cell(address)); });
  m.define(name + "!", [address](Machine& t) { t.device().memory.set_cell(address, t.pop()); });
}

void define_buffer_words(Machine& m) {
  m.define("FBUF", [](Machine& t) { t.push(kFlashBufferAddress); });
  // A fresh buffer is written from its start: I points at it.
  m.define("FBUFFF", [](Machine& t) {
    t.device().memory.flash_buffer().assign(kPageSize, '\xFF');
    t.device().memory.set_cell(kIAddress, kFlashBufferAddress);
  });
  m.define("FBUFX", [](Machine& t) {  // ( n c -- ) the first n bytes become c
    const auto value = static_cast<std::uint8_t>(t.pop() & 0xFF);
    const Cell count = std::clamp<Cell>(t.pop(), 0, kPageSize);
    t.device().memory.fill(kFlashBufferAddress, count, value);
  });
  define_pointer(m, "I", kIAddress);
  define_pointer(m, "J", kJAddress);
  define_pointer(m, "K", kKAddress);
}

void define_write_words(Machine& m) {
  m.define("4K>FLASH", [](Machine& t) {  // ( a -- )
    Device& d = t.device();
    d.flash.write(flash_address(t.pop()), d.memory.flash_buffer());
  });
  m.define(">FLASH", [](Machine& t) {  // ( from n a -- )
    const std::uint32_t address = flash_address(t.pop());
    const Cell count = std::clamp<Cell>(t.pop(), 0, kPageSize);
    Device& d = t.device();
    d.flash.write(address, d.memory.bytes(t.pop(), count));
  });
  m.define("FX4K", [](Machine& t) { t.device().flash.erase_page(flash_address(t.pop())); });
  m.define("FXD02", [](Machine& t) {
    Device& d = t.device();
    d.flash.erase(kLookupArea, d.options.flash_type == 8 ? kDataAreaLarge : kDataAreaSmall);
  });
  // The forms filed so far lived in the erased area: they are gone with it.
  m.define("FXSYS", [](Machine& t) {
    t.device().flash.erase(kSystemAreaFrom, kSystemAreaTo);
    t.device().forms.clear();
  });
}

}  // namespace

void define_flash_words(Machine& machine) {
  define_buffer_words(machine);
  define_write_words(machine);
}

}  // namespace kyrsim
