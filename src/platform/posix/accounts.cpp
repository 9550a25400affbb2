// Users and groups on POSIX systems: the password and group databases.
#include "platform/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace kyr {

// Uses the effective user id, so any run whose effective id is 0 counts.
bool running_as_administrator() { return ::geteuid() == 0; }

std::string current_user_name() {
  const passwd* self = ::getpwuid(::getuid());
  // With no password entry for the real user id, the id itself is returned as decimal digits.
  return self ? self->pw_name : std::to_string(::getuid());
}

std::optional<FileGroup> group_of(const std::filesystem::path& file) {
  struct stat info {};
  // stat follows symbolic links, so a link reports the group of its target.
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  const group* owner = ::getgrgid(info.st_gid);
  // A group id with no database entry keeps its number and gets an empty name.
  return FileGroup{static_cast<unsigned>(info.st_gid), owner ? owner->gr_name : ""};
}

Membership membership(const std::string& user, const std::string& group) {
  const passwd* account = ::getpwnam(user.c_str());
  if (account == nullptr) return Membership::no_such_user;
  // Root is a member of every group, decided before the group is even looked up.
  if (account->pw_uid == 0) return Membership::member;
  const struct group* wanted = ::getgrnam(group.c_str());
  if (wanted == nullptr) return Membership::not_member;
  const gid_t primary = account->pw_gid;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // getgrouplist returns -1 when the array is too small and sets count to the size it needs, so
  // the loop grows the vector and tries again.
  while (::getgrouplist(user.c_str(), primary, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), wanted->gr_gid) != groups.end() ? Membership::member
                                                                                : Membership::not_member;
}

}  // namespace kyr
