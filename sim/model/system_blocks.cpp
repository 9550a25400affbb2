#include "sim/model/system_blocks.h"

#include <algorithm>

namespace kyrsim {

namespace {

// Where the texts and cells of the network block lie.
constexpr std::uint32_t kSsidOffset = 0x04;
constexpr std::uint32_t kKeyOffset = 0x24;
constexpr std::size_t kTextRoom = 0x20;
constexpr std::uint32_t kLocalIpOffset = 0x44;
constexpr std::uint32_t kMaskOffset = 0x48;
constexpr std::uint32_t kGatewayOffset = 0x4C;
constexpr std::uint32_t kDnsOffset = 0x50;
constexpr std::uint32_t kRemoteIpOffset = 0x5C;
constexpr std::uint32_t kPortOffset = 0x60;

constexpr std::size_t kUserSize = 16;
constexpr std::uint32_t kErasedCell = 0xFFFFFFFF;

std::uint32_t flash_cell(const Flash& flash, std::uint32_t address) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | flash.byte(address + static_cast<std::uint32_t>(i));
  return value;
}

// FI> leaves a text without terminator in a zeroed room: it ends at the
// first 00 byte or where the room ends.
std::string room_text(const Flash& flash, std::uint32_t address) {
  const std::string room = flash.bytes(address, kTextRoom);
  return room.substr(0, room.find('\0'));
}

bool written(const Flash& flash, std::uint32_t page) { return flash.pages().count(page) != 0; }

}  // namespace

std::optional<NetworkBlock> read_network_block(const Flash& flash) {
  if (!written(flash, kNetworkBlock)) return std::nullopt;
  auto cell = [&flash](std::uint32_t offset) { return flash_cell(flash, kNetworkBlock + offset); };
  NetworkBlock block;
  block.ssid = room_text(flash, kNetworkBlock + kSsidOffset);
  block.key = room_text(flash, kNetworkBlock + kKeyOffset);
  block.local_ip = cell(kLocalIpOffset);
  block.mask = cell(kMaskOffset);
  block.gateway = cell(kGatewayOffset);
  block.dns = cell(kDnsOffset);
  block.remote_ip = cell(kRemoteIpOffset);
  block.port = cell(kPortOffset);
  return block;
}

std::vector<User> read_users(const Flash& flash) {
  std::vector<User> users;
  if (!written(flash, kUserBlock)) return users;
  for (std::uint32_t at = kUserBlock; at + kUserSize <= kUserBlock + kPageSize; at += kUserSize) {
    User user;
    for (std::uint32_t i = 0; i < user.size(); ++i) user[i] = flash_cell(flash, at + 4 * i);
    if (std::all_of(user.begin(), user.end(), [](std::uint32_t c) { return c == kErasedCell; })) break;
    users.push_back(user);
  }
  return users;
}

// A stored text's first cell is never erased: its count byte is followed by
// text (never FF in the code page) or by the FF padding of a short text,
// whose count is then small.
std::vector<std::string> read_stored_texts(const Flash& flash, std::uint32_t from, std::uint32_t to) {
  std::vector<std::string> texts;
  for (std::uint32_t at = from; at < to && flash_cell(flash, at) != kErasedCell;) {
    const std::uint32_t count = flash.byte(at);
    if (at + 1 + count > to) break;
    texts.push_back(flash.bytes(at + 1, count));
    at += (count + 1 + 3) / 4 * 4;
  }
  return texts;
}

}  // namespace kyrsim
