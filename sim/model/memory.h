// The terminal's memory as the PC's definitions reach it: RAM regions that
// words address by number (the flash buffer, the variables, the input line)
// and the flash image that 4K>FLASH and >FLASH write.
//
// Addresses are the model's own; they lie far above the flash addresses the
// PC uses (FF000, 300000, ...), so a number and an address never meet by
// accident. Cells are 32 bits, little-endian, signed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace kyrsim {

using Cell = std::int64_t;

constexpr std::size_t kPageSize = 4096;

// Variables, one cell each, 16 bytes apart.
constexpr Cell kVariablesAddress = 0x40000000;
constexpr Cell kEmitVectorAddress = kVariablesAddress + 0x00;  // 'E
constexpr Cell kDataAreaAddress = kVariablesAddress + 0x10;    // WW
constexpr Cell kRecordCountAddress = kVariablesAddress + 0x20; // WW+
constexpr Cell kIAddress = kVariablesAddress + 0x30;           // I: write pointer
constexpr Cell kJAddress = kVariablesAddress + 0x40;           // J: upload offset
constexpr Cell kKAddress = kVariablesAddress + 0x50;           // K: start of the form being stored
constexpr std::size_t kVariablesSize = 0x100;

constexpr Cell kFlashBufferAddress = 0x50000000;  // FBUF, 4 KB
constexpr Cell kInputAddress = 0x60000000;        // the line being interpreted
constexpr std::size_t kInputSize = 0x10000;

// Bytes outside every region read 0 and stores there are dropped: that is
// memory the PC never reads back.
class Memory {
 public:
  Memory();

  std::uint8_t byte(Cell address) const;
  void set_byte(Cell address, std::uint8_t value);
  Cell cell(Cell address) const;
  void set_cell(Cell address, Cell value);
  void fill(Cell address, Cell count, std::uint8_t value);
  std::string bytes(Cell address, Cell count) const;
  void set_bytes(Cell address, std::string_view bytes);

  // Whether the cell at `address` was ever stored into (WW and WW+ read as
  // "not set" until then).
  bool stored(Cell address) const { return stored_.count(address) != 0; }

  std::string& flash_buffer() { return flash_buffer_; }
  const std::string& flash_buffer() const { return flash_buffer_; }
  // The interpreted line becomes addressable, so that PARSE can hand out
  // addresses inside it.
  void set_input(std::string_view line);

 private:
  std::string* region(Cell address, Cell& offset);
  const std::string* region(Cell address, Cell& offset) const;

  std::string variables_;
  std::string flash_buffer_;
  std::string input_;
  std::set<Cell> stored_;
};

// The flash: 4 KB pages, erased pages read FF. A page exists once written.
class Flash {
 public:
  void write(std::uint32_t address, std::string_view bytes);
  void erase_page(std::uint32_t address);
  // Erases every page that starts in [from, to).
  void erase(std::uint32_t from, std::uint32_t to);
  std::uint8_t byte(std::uint32_t address) const;
  std::string bytes(std::uint32_t address, std::size_t count) const;
  const std::map<std::uint32_t, std::string>& pages() const { return pages_; }

 private:
  std::map<std::uint32_t, std::string> pages_;
};

}  // namespace kyrsim
