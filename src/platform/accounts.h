// The system's users and groups, as the installer asks about them: who runs
// it, and whether a user may open the serial devices. One implementation per
// OS (platform/posix/accounts.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kyr {

// Whether this process runs with the administrator's rights (root).
bool running_as_administrator();

// The name of the user who started this process; their number when the
// system has no name for them.
std::string current_user_name();

// The group that owns a file: its number, and its name (empty when the group
// has none).
struct FileGroup {
  unsigned id = 0;
  std::string name;
};
// None when the file cannot be looked at.
std::optional<FileGroup> group_of(const std::filesystem::path& file);

enum class Membership { member, not_member, no_such_user };
// Whether the user belongs to the group, as their primary group or another;
// the administrator belongs to every group.
Membership membership(const std::string& user, const std::string& group);

}  // namespace kyr
