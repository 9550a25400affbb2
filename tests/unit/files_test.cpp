/*
 * Exercises the file helpers of platform/files.h on a scratch folder: whole-file reads and
 * replacing writes, create-only writes and copies, existence, delete and rename, wildcard listing,
 * and the FileError texts they throw. Each fixture test gets its own folder, cleared before and
 * after it runs. Several tests check afterwards with names_in that a failure left no temporary
 * file behind. The last tests cover conversion between wide text and path bytes, where names that
 * are no UTF-8 must come back byte for byte.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace kyr {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests out of one folder;
    // the remove_all that follows clears whatever a crashed run with the same id left.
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
  // The second text is shorter than the first, so any bytes left past its end would show in the
  // read that follows.
  write_bytes(path, "Error: a long message\r\n");
  write_bytes(path, "OK\r\n");
  EXPECT_EQ(read_bytes(path), "OK\r\n");

  // The length is given so the embedded NUL survives; this checks that no byte ends or changes the
  // content.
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
  // Each action must throw a FileError whose what() holds the path fragment and the system's text
  // for a missing entry, and whose description() is what() converted from UTF-8.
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
  // Here the missing parent folder is what the error must name, not the file.
  expect_error([&] { write_bytes(folder / "no_dir" / "x.txt", "x"); }, "no_dir");
  expect_error([&] { delete_file(missing); }, "missing.txt");
  expect_error([&] { rename_file(missing, folder / "other.txt"); }, "missing.txt");

  EXPECT_THROW(read_bytes(folder), FileError);        // a folder cannot be read as a file
  EXPECT_THROW(delete_file(folder), FileError);       // nor deleted as one
  // The refused delete must not have removed the folder.
  EXPECT_TRUE(std::filesystem::exists(folder));
}

// The names in a folder, so that a test sees temporary files left behind.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Sorted so comparisons do not depend on the order the folder yields its entries.
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST_F(FilesTest, WriteReplacesAPlantedSymlinkInsteadOfFollowingIt) {
  const auto elsewhere = folder / "elsewhere.txt";
  write_bytes(elsewhere, "keep");
  const auto msg = folder / "msg.txt";
  // A write that followed this link would overwrite elsewhere.txt instead of msg.txt.
  std::filesystem::create_symlink(elsewhere, msg);

  write_bytes(msg, "OK\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(msg));
  EXPECT_EQ(read_bytes(msg), "OK\r\n");
  EXPECT_EQ(read_bytes(elsewhere), "keep");
  // Exactly two names: the link was replaced by a regular file and no temporary file remains.
  EXPECT_EQ(names_in(folder), (Names{"elsewhere.txt", "msg.txt"}));
}

TEST_F(FilesTest, AFailedWriteLeavesTheNameAsItWasAndNoTemporaryFile) {
  // A folder in the way makes the last step, the rename, fail.
  const auto taken = folder / "data.txt";
  // A non-empty folder under the target name makes the replacing write fail.
  std::filesystem::create_directories(taken / "inside");
  EXPECT_THROW(write_bytes(taken, "new"), FileError);
  EXPECT_TRUE(std::filesystem::is_directory(taken / "inside"));
  EXPECT_EQ(names_in(folder), Names{"data.txt"});

  EXPECT_THROW(write_new_file(taken, "new"), FileError);
  EXPECT_EQ(names_in(folder), Names{"data.txt"});
}

TEST_F(FilesTest, NewFilesNeverReplaceAName) {
  const auto backup = folder / "A20240101_080000.txt";
  write_new_file(backup, "first");
  EXPECT_EQ(read_bytes(backup), "first");

  const auto dangling = folder / "dangling.txt";
  // The link's target does not exist, yet the name still counts as taken.
  std::filesystem::create_symlink(folder / "target.txt", dangling);
  const auto source = folder / "source.txt";
  write_bytes(source, "copied");
  for (const auto& taken : {backup, dangling}) {
    SCOPED_TRACE(taken.filename().string());
    try {
      write_new_file(taken, "second");
      ADD_FAILURE() << "replaced";
    } catch (const FileError& error) {
      // reason() carries the system's text alone, and path() the name that was refused.
      EXPECT_EQ(error.reason(), "File exists");
      EXPECT_EQ(error.path(), taken);
    }
    EXPECT_THROW(copy_to_new_file(source, taken), FileError);
  }
  EXPECT_EQ(read_bytes(backup), "first");
  // Had either call followed the dangling link, target.txt would exist now.
  EXPECT_FALSE(std::filesystem::exists(folder / "target.txt"));  // the link was not followed
  EXPECT_EQ(names_in(folder), (Names{"A20240101_080000.txt", "dangling.txt", "source.txt"}));
}

TEST_F(FilesTest, CopyToNewFileCopiesEveryByteAndNamesTheSideThatFailed) {
  std::string content(300000, '\0');  // several pieces of the copy
  // Multiplying by 7 and truncating to char cycles through every byte value with period 256, so a
  // lost or misplaced byte within a piece changes the content.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const auto source = folder / "A.txt";
  write_bytes(source, content);
  std::filesystem::create_directory(folder / "bak");
  copy_to_new_file(source, folder / "bak" / "Axxx.txt");
  EXPECT_EQ(read_bytes(folder / "bak" / "Axxx.txt"), content);
  EXPECT_EQ(read_bytes(source), content);

  struct Case {
    std::filesystem::path from, to, named;
  };
  // A missing source or a folder as source must be blamed on the source; a missing destination
  // folder on the destination.
  const std::vector<Case> cases = {
      {folder / "missing.txt", folder / "bak" / "x.txt", folder / "missing.txt"},
      {folder / "bak", folder / "bak" / "y.txt", folder / "bak"},
      {source, folder / "no_dir" / "z.txt", folder / "no_dir" / "z.txt"},
  };
  for (const Case& c : cases) {
    try {
      copy_to_new_file(c.from, c.to);
      ADD_FAILURE() << "copied " << c.from;
    } catch (const FileError& error) {
      EXPECT_EQ(error.path(), c.named) << error.what();
    }
  }
  // None of the failed copies left a partial file in bak.
  EXPECT_EQ(names_in(folder / "bak"), Names{"Axxx.txt"});
}

// Reads on another thread; a reader that blocks is released by opening the
// FIFO's writing end, so that a fault fails the test instead of hanging it.
template <typename Read>
bool returns_without_a_writer(const std::filesystem::path& fifo, Read read) {
  // launch::async forces a separate thread, so wait_for can time out while the read is blocked.
  auto reading = std::async(std::launch::async, read);
  if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
    reading.get();
    return true;
  }
  // Opening the write end without blocking releases a reader stuck on the FIFO, and closing it
  // gives that reader end-of-file; with no reader, open fails and nothing is closed.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  // Waits for the released reader so the thread does not outlive the FIFO; the false result fails
  // the calling expectation.
  reading.wait();
  return false;
}

TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  const auto fifo = folder / "file.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // read_bytes must refuse the FIFO before blocking on it; a fault shows as a timeout after 10
  // seconds rather than a hung test.
  EXPECT_TRUE(returns_without_a_writer(fifo, [&] {
    try {
      read_bytes(fifo);
      ADD_FAILURE() << "read a FIFO";
    } catch (const FileError& error) {
      EXPECT_EQ(error.reason(), "Not a regular file");
    }
  }));
  // /dev/null is a device, not a regular file, so it is refused too.
  EXPECT_THROW(read_bytes("/dev/null"), FileError);
  try {
    read_bytes(folder);
    ADD_FAILURE() << "read a folder";
  } catch (const FileError& error) {
    // A folder is reported with the system's own reason, not "Not a regular file".
    EXPECT_EQ(error.reason(), "Is a directory");
  }
}

TEST(FileErrorText, NamesFilesRelativeToTheProgramDirectory) {
  struct Case {
    FileError error;
    std::string folder;
    std::wstring shown;
  };
  // Paths under the program folder lose that prefix whether or not the folder ends in a slash, and
  // a second path follows after "->". Paths outside it, including one whose folder merely starts
  // with the same letters, show just their file name, while a relative path is shown unchanged.
  const std::vector<Case> cases = {
      {FileError("/home/site/kyr/data/bak/A.txt", "File exists"), "/home/site/kyr",
       L"data/bak/A.txt: File exists"},
      {FileError("/home/site/kyr/data/A.txt", "No space left on device"), "/home/site/kyr/",
       L"data/A.txt: No space left on device"},
      {FileError("/home/site/kyr/msg.txt", "x", "/home/site/kyr/data/数据.txt"), "/home/site/kyr",
       L"msg.txt -> data/数据.txt: x"},
      {FileError("/home/site/other/A.txt", "x"), "/home/site/kyr", L"A.txt: x"},
      {FileError("/home/site/kyrie/A.txt", "x"), "/home/site/kyr", L"A.txt: x"},
      {FileError("data/../x.txt", "Invalid argument"), "/home/site/kyr", L"data/../x.txt: Invalid argument"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.description_relative_to(c.folder), c.shown) << c.error.what();
    EXPECT_EQ(c.error.description(), from_utf8(c.error.what()));
  }
}

// A name that is no UTF-8 is told with its own bytes, and in the program's
// text with their escapes.
TEST(FileErrorText, KeepsTheBytesOfANameThatIsNoUtf8) {
  const FileError error("/home/site/kyr/ini/FRM\xCA\xD5.ini", "x", "/home/site/kyr/ini/\xFF.ini");
  EXPECT_EQ(std::string(error.what()), "/home/site/kyr/ini/FRM\xCA\xD5.ini -> /home/site/kyr/ini/\xFF.ini: x");
  EXPECT_EQ(error.description(), from_utf8(error.what()));
  // In the wide text each byte that is no UTF-8 becomes the code unit 0xDC00 plus that byte, as
  // the expected text shows.
  EXPECT_EQ(error.description_relative_to("/home/site/kyr"), L"ini/FRM\xDCCA\xDCD5.ini -> ini/\xDCFF.ini: x");
}

TEST_F(FilesTest, ListsMatchingRegularFilesInNameOrder) {
  for (const char* name : {"b.txt", "A.TXT", "c.txt.bak", "a.txt", "noext", "数据.txt", "x.dat"})
    write_bytes(folder / name, "");
  // A folder matching *.txt, which must not be listed.
  std::filesystem::create_directory(folder / "dir.txt");

  struct Case {
    std::wstring pattern;
    std::vector<std::wstring> names;
  };
  // Matching ignores letter case, results are ordered by code point so A.TXT precedes a.txt, and
  // "*.*" or "noext.*" also match a name that has no dot.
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

  // A folder that does not exist yields an empty list rather than an error.
  EXPECT_TRUE(list_files(folder / "absent", L"*").empty());
}

// A caller that must not miss a name it cannot read lists every entry that
// is not a folder.
TEST_F(FilesTest, ListsEveryKindOfFileButFoldersWhenAsked) {
  write_bytes(folder / "FRM1.ini", "");
  ASSERT_EQ(::mkfifo((folder / "FRM2.ini").c_str(), 0600), 0);
  std::filesystem::create_symlink("gone.ini", folder / "FRM3.ini");
  std::filesystem::create_symlink("/dev/null", folder / "FRM4.ini");
  std::filesystem::create_directory(folder / "FRM5.ini");
  std::filesystem::create_directory_symlink(folder / "FRM5.ini", folder / "FRM6.ini");
  // By default only the regular file is listed; the FIFO, both links, the folder and the link to
  // it are left out.
  EXPECT_EQ(list_files(folder, L"*.ini"), std::vector<std::wstring>{L"FRM1.ini"});
  // all_but_folders adds the FIFO and the dangling and device links, but still drops the folder
  // and the link to it.
  EXPECT_EQ(list_files(folder, L"*.ini", FileKinds::all_but_folders),
            (std::vector<std::wstring>{L"FRM1.ini", L"FRM2.ini", L"FRM3.ini", L"FRM4.ini"}));
}

// A name that is no UTF-8 (a GBK name copied from a Windows PC) is listed
// under a text that opens the same file.
TEST_F(FilesTest, NameThatIsNoUtf8IsListedAndOpenedAsItIs) {
  const std::string gbk_name = "FRM5\xCA\xD5\xBB\xF5.ini";  // FRM5收货.ini
  write_bytes(folder / gbk_name, "[Form]");
  const std::vector<std::wstring> names = list_files(folder, L"FRM*.ini");
  ASSERT_EQ(names.size(), 1u);
  // The first byte that is no UTF-8 shows as its escape code unit right after the readable prefix.
  EXPECT_TRUE(names[0].starts_with(L"FRM5\xDCCA")) << to_utf8(names[0]);
  // path_of turns the listed text back into the exact bytes the file has on disk.
  EXPECT_EQ(path_of(names[0]).native(), gbk_name);
  EXPECT_EQ(read_bytes(folder / path_of(names[0])), "[Form]");
}

TEST(Wildcard, Matches) {
  struct Case {
    std::wstring pattern, name;
    bool match;
  };
  // "*" matches the empty name while "?" needs exactly one character; case folding reaches beyond
  // ASCII, and "?" counts one character of a non-ASCII letter, not one byte.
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
  // path_of encodes the text as UTF-8 and turns a backslash into a slash.
  EXPECT_EQ(path_of(L"资料/数据.txt").native(), "\xE8\xB5\x84\xE6\x96\x99/\xE6\x95\xB0\xE6\x8D\xAE.txt");
  EXPECT_EQ(text_of(path_of(L"资料/数据.txt")), L"资料/数据.txt");
  EXPECT_EQ(path_of(L"ini\\ul_goods.txt"), std::filesystem::path("ini/ul_goods.txt"));
}

// Whatever bytes a name is made of, it comes back as it was.
TEST(PathText, NamesThatAreNoUtf8RoundTripByteForByte) {
  // Invalid names of several shapes, plus one plain name, must each survive text_of then path_of
  // unchanged.
  for (const std::string name : {"FRM5\xCA\xD5\xBB\xF5.ini", "\xFF", "a\xE4\xB8", "\xC0\xAF.txt",
                                 "\xED\xA0\x80", "\xE4\xB8\xAD\x80\xE6\x96\x87", "plain.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(path_of(text_of(name)).native(), name);
  }
  // The escape of a code-page byte names the file the site meant too.
  EXPECT_EQ(path_of(decode("FRM\xFF.ini", CodePage::gbk)).native(), "FRM\xFF.ini");
}

}  // namespace
}  // namespace kyr
