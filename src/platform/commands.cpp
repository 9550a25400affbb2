/*
 * Picks the runtime folder: KYR_SYSTEM_DIR when set and non-empty, otherwise the shell's default.
 */
#include "platform/commands.h"

#include <cstdlib>

namespace kyr {

std::filesystem::path system_folder(const CommandShell& shell) {
  const char* chosen = std::getenv("KYR_SYSTEM_DIR");
  return (chosen && *chosen) ? std::filesystem::path(chosen) : shell.default_system_folder();
}

}  // namespace kyr
