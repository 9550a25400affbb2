// Modules beside the executable: found by their name without the system's
// ending, their entry points by name.
#include "platform/modules.h"

#include <gtest/gtest.h>

namespace kyr {
namespace {

TEST(Modules, EntryPointsOfAModuleBesideTheExecutable) {
  using Answer = int (*)();
  const auto answer = reinterpret_cast<Answer>(module_entry("kyr_test_module", "kyr_test_module_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(module_entry("kyr_test_module", "kyr_no_such_entry"), nullptr);
  EXPECT_EQ(module_entry("kyr_no_such_module", "kyr_test_module_answer"), nullptr);
}

}  // namespace
}  // namespace kyr
