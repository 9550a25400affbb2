/*
 * Maps the model's numeric addresses onto three byte strings and keeps the flash as a map of 4 KB
 * pages keyed by their start address. Every Memory access goes byte by byte through region(), so a
 * cell or byte run that crosses a region's edge loses the bytes outside it.
 */
#include "sim/model/memory.h"

namespace kyrsim {

namespace {

// The range is half-open: an address equal to base + size is outside.
bool inside(Cell address, Cell base, std::size_t size, Cell& offset) {
  if (address < base || address >= base + static_cast<Cell>(size)) return false;
  offset = address - base;
  return true;
}

}  // namespace

Memory::Memory()
    : variables_(kVariablesSize, '\0'), flash_buffer_(kPageSize, '\xFF'), input_(kInputSize, '\0') {}

std::string* Memory::region(Cell address, Cell& offset) {
  if (inside(address, kFlashBufferAddress, flash_buffer_.size(), offset)) return &flash_buffer_;
  if (inside(address, kVariablesAddress, variables_.size(), offset)) return &variables_;
  if (inside(address, kInputAddress, input_.size(), offset)) return &input_;
  return nullptr;
}

const std::string* Memory::region(Cell address, Cell& offset) const {
  return const_cast<Memory*>(this)->region(address, offset);
}

std::uint8_t Memory::byte(Cell address) const {
  Cell offset = 0;
  const std::string* bytes = region(address, offset);
  return bytes == nullptr ? 0 : static_cast<std::uint8_t>((*bytes)[static_cast<std::size_t>(offset)]);
}

void Memory::set_byte(Cell address, std::uint8_t value) {
  Cell offset = 0;
  if (std::string* bytes = region(address, offset)) (*bytes)[static_cast<std::size_t>(offset)] = static_cast<char>(value);
}

Cell Memory::cell(Cell address) const {
  std::uint32_t raw = 0;
  // The byte at address + 3 ends up highest. Bytes FF FF FF FF give -1 through the 32-bit sign
  // extension.
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | byte(address + i);
  return static_cast<std::int32_t>(raw);
}

void Memory::set_cell(Cell address, Cell value) {
  for (int i = 0; i < 4; ++i) set_byte(address + i, static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
  // Only a cell stored at a variable's exact address counts as stored; byte stores and set_bytes
  // never mark it.
  if (address >= kVariablesAddress && address < kVariablesAddress + static_cast<Cell>(kVariablesSize)) {
    stored_.insert(address);
  }
}

void Memory::fill(Cell address, Cell count, std::uint8_t value) {
  for (Cell i = 0; i < count; ++i) set_byte(address + i, value);
}

std::string Memory::bytes(Cell address, Cell count) const {
  std::string out;
  for (Cell i = 0; i < count; ++i) out.push_back(static_cast<char>(byte(address + i)));
  return out;
}

void Memory::set_bytes(Cell address, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    set_byte(address + static_cast<Cell>(i), static_cast<std::uint8_t>(bytes[i]));
  }
}

void Memory::set_input(std::string_view line) {
  input_.assign(kInputSize, '\0');
  // A line longer than kInputSize is cut there, and the rest of the region stays zero.
  input_.replace(0, std::min(line.size(), kInputSize), line.substr(0, kInputSize));
}

void Flash::write(std::uint32_t address, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint32_t at = address + static_cast<std::uint32_t>(i);
    const std::uint32_t page = at - at % kPageSize;
    // A page is created filled with FF the first time any byte of it is written; an existing page
    // is kept as it is.
    auto [found, fresh] = pages_.try_emplace(page, std::string(kPageSize, '\xFF'));
    found->second[at - page] = bytes[i];
  }
}

void Flash::erase_page(std::uint32_t address) { pages_.erase(address - address % kPageSize); }

void Flash::erase(std::uint32_t from, std::uint32_t to) {
  // erase(0x1000, 0x3000) removes the pages at 1000 and 2000; a page that starts before from stays
  // even when from lies inside it.
  pages_.erase(pages_.lower_bound(from), pages_.lower_bound(to));
}

std::uint8_t Flash::byte(std::uint32_t address) const {
  const auto found = pages_.find(address - address % kPageSize);
  if (found == pages_.end()) return 0xFF;
  return static_cast<std::uint8_t>(found->second[address % kPageSize]);
}

std::string Flash::bytes(std::uint32_t address, std::size_t count) const {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char>(byte(address + static_cast<std::uint32_t>(i))));
  return out;
}

}  // namespace kyrsim
