// Users and groups as the installer asks about them, on the system's own
// databases: root belongs everywhere, a user nobody knows nowhere.
#include "platform/accounts.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace kyr {
namespace {

// Root counts as a member even of a group that does not exist, so the not_member case is checked
// only when not running as root. The primary group counts as membership.
TEST(Accounts, TellWhoRunsAndWhoBelongsToAGroup) {
  EXPECT_EQ(running_as_administrator(), ::geteuid() == 0);
  const passwd* self = ::getpwuid(::getuid());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(current_user_name(), self->pw_name);

  const group* own = ::getgrgid(self->pw_gid);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(membership(self->pw_name, own->gr_name), Membership::member) << "the primary group";
  EXPECT_EQ(membership("root", "kyr-no-such-group"), Membership::member) << "root opens everything";
  EXPECT_EQ(membership("kyr-no-such-user", own->gr_name), Membership::no_such_user);
  if (::getuid() != 0) {
    EXPECT_EQ(membership(self->pw_name, "kyr-no-such-group"), Membership::not_member);
  }
}

// group_of returns the file's group id and the name from the group database, or "" when the id has
// no entry. A missing file gives nullopt.
TEST(Accounts, TheGroupOfAFileIsItsOwnersNumberAndName) {
  const testsupport::TempDir dir;
  dir.write("ttyUSB0", "");
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "ttyUSB0").c_str(), &info), 0);
  const std::optional<FileGroup> owner = group_of(dir.path() / "ttyUSB0");
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ(owner->id, info.st_gid);
  const group* named = ::getgrgid(info.st_gid);
  EXPECT_EQ(owner->name, named ? named->gr_name : "");
  EXPECT_EQ(group_of(dir.path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace kyr
