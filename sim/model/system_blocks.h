// The blocks the system update leaves in the flash, read back the way the
// terminal's own programs would find them: the network block, the user
// block and the form program area. Nothing here writes the flash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/model/memory.h"
#include "sim/model/terminal.h"

namespace kyrsim {

constexpr std::uint32_t kNetworkBlock = 0x1000;
constexpr std::uint32_t kUserBlock = 0x2000;
constexpr std::uint32_t kFormProgramArea = 0x4000;
// The lookup tables of the upload begin here; the form program never
// reaches them.
constexpr std::uint32_t kLookupArea = 0x100000;

// Only once the network page was written.
std::optional<NetworkBlock> read_network_block(const Flash& flash);
// The users in the order they were stored, up to the first erased entry;
// none until the user page was written.
std::vector<User> read_users(const Flash& flash);
// The texts F>> stored in [from, to), each a count byte, the text and
// padding to a whole cell, up to the first erased cell.
std::vector<std::string> read_stored_texts(const Flash& flash, std::uint32_t from, std::uint32_t to);

}  // namespace kyrsim
