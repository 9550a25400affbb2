#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kyr {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("files_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
};

TEST_F(FilesTest, WriteOverALongerFileLeavesOnlyTheShortText) {
  const auto path = folder / "msg.txt";
  write_bytes(path, "Error: a long message\r\n");
  write_bytes(path, "OK\r\n");
  EXPECT_EQ(read_bytes(path), "OK\r\n");

  const std::string binary("a\0b\xFF", 4);
  write_bytes(path, binary);
  EXPECT_EQ(read_bytes(path), binary);
}

TEST_F(FilesTest, ExistsDeleteRename) {
  const auto a = folder / "a.txt";
  const auto b = folder / "b.txt";
  EXPECT_FALSE(file_exists(a));
  write_bytes(a, "x");
  EXPECT_TRUE(file_exists(a));
  EXPECT_FALSE(file_exists(folder));  // a folder is not a file

  rename_file(a, b);
  EXPECT_FALSE(file_exists(a));
  EXPECT_EQ(read_bytes(b), "x");
  delete_file(b);
  EXPECT_FALSE(file_exists(b));
}

TEST_F(FilesTest, ErrorsCarryTheSystemsDescriptionAndThePath) {
  const auto missing = folder / "missing.txt";
  auto expect_error = [&](auto&& action, const std::string& path_part) {
    try {
      action();
      ADD_FAILURE() << "no error for " << path_part;
    } catch (const FileError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(path_part), std::string::npos) << what;
      EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;
      EXPECT_EQ(error.description(), from_utf8(what));
    }
  };
  expect_error([&] { read_bytes(missing); }, "missing.txt");
  expect_error([&] { write_bytes(folder / "no_dir" / "x.txt", "x"); }, "no_dir");
  expect_error([&] { delete_file(missing); }, "missing.txt");
  expect_error([&] { rename_file(missing, folder / "other.txt"); }, "missing.txt");

  EXPECT_THROW(read_bytes(folder), FileError);        // a folder cannot be read as a file
  EXPECT_THROW(delete_file(folder), FileError);       // nor deleted as one
  EXPECT_TRUE(std::filesystem::exists(folder));
}

TEST_F(FilesTest, ListsMatchingRegularFilesInNameOrder) {
  for (const char* name : {"b.txt", "A.TXT", "c.txt.bak", "a.txt", "noext", "数据.txt", "x.dat"})
    write_bytes(folder / name, "");
  std::filesystem::create_directory(folder / "dir.txt");

  struct Case {
    std::wstring pattern;
    std::vector<std::wstring> names;
  };
  const std::vector<Case> cases = {
      {L"*.txt", {L"A.TXT", L"a.txt", L"b.txt", L"数据.txt"}},
      {L"*.TXT", {L"A.TXT", L"a.txt", L"b.txt", L"数据.txt"}},
      {L"?.txt", {L"A.TXT", L"a.txt", L"b.txt"}},
      {L"*.*", {L"A.TXT", L"a.txt", L"b.txt", L"c.txt.bak", L"noext", L"x.dat", L"数据.txt"}},
      {L"noext.*", {L"noext"}},
      {L"*", {L"A.TXT", L"a.txt", L"b.txt", L"c.txt.bak", L"noext", L"x.dat", L"数据.txt"}},
      {L"数*", {L"数据.txt"}},
      {L"*.none", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(list_files(folder, c.pattern), c.names) << c.pattern;

  EXPECT_TRUE(list_files(folder / "absent", L"*").empty());
}

TEST(Wildcard, Matches) {
  struct Case {
    std::wstring pattern, name;
    bool match;
  };
  const std::vector<Case> cases = {
      {L"*", L"", true},           {L"?", L"", false},          {L"a*b*c", L"aXbYbZc", true},
      {L"a*b*c", L"aXbYbZ", false}, {L"*.TXT", L"x.txt", true}, {L"*.txt", L"x.txt1", false},
      {L"FRM?.ini", L"frm1.INI", true}, {L"FRM?.ini", L"frm10.ini", false},
      {L"**a", L"bba", true},      {L"Ä*", L"äpfel", true},     {L"中?", L"中文", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(PathText, ConvertsThroughUtf8) {
  EXPECT_EQ(path_of(L"资料/数据.txt").native(), "\xE8\xB5\x84\xE6\x96\x99/\xE6\x95\xB0\xE6\x8D\xAE.txt");
  EXPECT_EQ(text_of(path_of(L"资料/数据.txt")), L"资料/数据.txt");
  EXPECT_EQ(path_of(L"ini\\ul_goods.txt"), std::filesystem::path("ini/ul_goods.txt"));
}

}  // namespace
}  // namespace kyr
