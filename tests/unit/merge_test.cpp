/*
 * Checks how READ merges download files: which file names belong to an output name, how their
 * contents are joined, and the whole command as run through Form_Load in a temporary program
 * directory with a virtual clock. The ReadCommandTest fixture writes the [File] section into
 * ini/file.ini, places files in data/download, starts the program with a command line and lists
 * folders for comparison. The tests check the merged data file, its backup in data/bak named by
 * the clock's stamp, which download files are removed and the message written. They also check
 * that a refused name or a failing step leaves the download files, the earlier backups and, where
 * the failure comes first, the old data file as they were.
 */
#include "download/merge.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "shell/form1.h"
#include "support/fakes.h"

namespace kyr::testing {
namespace {

// One file name, the output name it is checked against, and whether is_download_of accepts the
// pair.
struct MatchCase {
  std::wstring file_name;
  std::wstring read_name;
  bool matches;
};

// By these cases, a match is the read name followed directly by eight digits, an underscore, six
// digits and ".txt", with letter case ignored. A read name ending in "#" also needs exactly one id
// between two "#" signs, digits or -1. For example, "A#12#…" matches "A#" but not "A", "A##…" and
// "A#1#2#…" fail, and "AB…" is no download of "A".
TEST(MergeNames, OnlyTheOutputNameFollowedByTheDownloadStamp) {
  const std::vector<MatchCase> cases = {
      {L"A20240101_080000.txt", L"A", true},
      {L"a20240101_080000.TXT", L"A", true},
      {L"AB20240101_080000.txt", L"A", false},  // another output name
      {L"A120240101_080000.txt", L"A", false},
      {L"A20240101_080000.txt.txt", L"A", false},
      {L"A2024010_080000.txt", L"A", false},
      {L"A20240101080000.txt", L"A", false},
      {L"A20240101_080000xxx.txt", L"A", false},
      {L"A#12#20240101_080000.txt", L"A#", true},
      {L"A#-1#20240101_080000.txt", L"A#", true},  // a terminal without an id
      {L"A#12#20240101_080000.txt", L"A", false},
      {L"A##20240101_080000.txt", L"A#", false},
      {L"A#20240101_080000.txt", L"A#", false},
      {L"A#1#2#20240101_080000.txt", L"A#", false},
      {L"7x20240101_080000.txt", L"7x", true},
  };
  for (const auto& c : cases) {
    // One loop checks every case, so the trace names the failing pair.
    SCOPED_TRACE(to_utf8(c.file_name) + " for " + to_utf8(c.read_name));
    EXPECT_EQ(is_download_of(c.file_name, c.read_name), c.matches);
  }
}

// The files' bytes in merge order, whether each file begins with a title line, and the expected
// merged text.
struct ContentCase {
  std::vector<std::string> contents;
  bool title_lines;
  std::string merged;
};

// By these cases, with title_lines the first line of every later file is dropped, while a file
// with no line end at all is kept whole. A file not ending in CRLF gets one before the next file's
// text. NUL bytes are removed and blanks kept. For example, {"T\r\n1","T\r\n2","3"} gives "T\r\n1"
// + "\r\n" + "2" + "\r\n" + "3".
TEST(MergeContents, RecordsStayApartAndLaterFirstLinesGoOnlyAsTitleLines) {
  const std::vector<ContentCase> cases = {
      {{"T\r\n1\r\n", "T\r\n2\r\n"}, true, "T\r\n1\r\n2\r\n"},
      {{"T\r\n1\r\n", "T\r\n2\r\n"}, false, "T\r\n1\r\nT\r\n2\r\n"},
      {{"T\r\n1\r\n", "no line end"}, true, "T\r\n1\r\nno line end"},
      // A file without a final line end is not glued to the next one.
      {{"T\r\n1", "T\r\n2", "3"}, true, "T\r\n1\r\n2\r\n3"},
      {{"1", "2"}, false, "1\r\n2"},
      // Blanks are data; NUL bytes are not.
      {{std::string("  a\0b  ", 7), " c "}, false, "  ab  \r\n c "},
      // A file that holds only its title line adds nothing, not an empty line.
      {{"T\r\n1", "T\r\n", "T\r\n2"}, true, "T\r\n1\r\n2"},
      {{"  ", ""}, true, "  "},
      // Bytes of the code page pass unchanged, trail bytes that look like
      // "\" and bytes no code page decodes included.
      {{"\xA5\x5C\r\n", "\x81\xFF"}, false, "\xA5\x5C\r\n\x81\xFF"},
  };
  // The inputs are raw byte strings with no case names, so they are printed on failure.
  for (const auto& c : cases) {
    EXPECT_EQ(merge_contents(c.contents, c.title_lines), c.merged)
        << ::testing::PrintToString(c.contents) << (c.title_lines ? " with" : " without") << " title lines";
  }
}

// The program directory holds data\, data\download\ and data\bak\; the
// virtual clock stands at 2026-12-06 23:49:25.
constexpr const char* kStamp = "20261206_234925";

// A program directory with settings, downloads and a command line, run through the start-up
// routine.
class ReadCommandTest : public ProgramFixture {
 protected:
  // Replaces ini/file.ini with a [File] section holding only the given entries, so each test
  // starts from its own settings.
  void settings(std::wstring_view file_section) {
    dir.write("ini/file.ini", L"[File]\r\n" + std::wstring(file_section));
  }
  void download(const std::string& name, std::wstring_view text) {
    dir.write("data/download/" + name, text);
  }
  // Sets the command line and returns whatever run reports for the start-up routine.
  std::optional<ExitStatus> read(std::wstring_view command_line) {
    state.command_line = command_line;
    return run([&] { Form_Load(state); });
  }
  // Only plain files directly in the folder are listed, so data/bak and data/download do not show
  // up in a listing of data. The list is sorted so that comparisons do not depend on directory
  // order.
  std::vector<std::string> files(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / folder))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  using Names = std::vector<std::string>;
};

// Entry 1 maps output "A#" with a column map, so the downloads have title lines. The two
// terminals' files merge in name order, and the second "Code,Qty" line is dropped.
TEST_F(ReadCommandTest, MergesTheTerminalsFilesAndDropsLaterTitleLines) {
  settings(L"1=A#,1,Code\r\n");
  download("A#12#20240101_080000.txt", L"Code,Qty\r\n1,2\r\n");
  download("A#13#20240101_090000.txt", L"Code,Qty\r\n3,4\r\n");
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  EXPECT_EQ(msg(), "OK\r\n");
  // The command adds one CRLF after merge_contents' result, hence the blank line at the end.
  const std::string merged = "Code,Qty\r\n1,2\r\n3,4\r\n\r\n";
  EXPECT_EQ(dir.read("data/A#.txt"), merged);
  EXPECT_EQ(dir.read(std::string("data/bak/A#") + kStamp + ".txt"), merged);
  EXPECT_EQ(files("data/download"), Names{});
}

// Only a download with a column map and START other than "0" wrote title
// lines: without them, every first line is a record.
struct TitleCase {
  // The case name, used both as the test name suffix and by PrintTo.
  std::string name;
  std::wstring settings;
  std::string merged;
};

// Prints only the name, so a failing parameter shows as a word rather than raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class ReadTitleLines : public ReadCommandTest, public ::testing::WithParamInterface<TitleCase> {};

// Two downloads each begin with "Code", and the START setting decides whether the second "Code"
// stays.
TEST_P(ReadTitleLines, LaterFirstLinesAreDroppedOnlyWhenTheFilesHaveTitleLines) {
  settings(GetParam().settings);
  download("A20240101_080000.txt", L"Code\r\n1\r\n");
  download("A20240101_090000.txt", L"Code\r\n2\r\n");
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/A.txt"), GetParam().merged);
  EXPECT_EQ(files("data/download"), Names{});
}

// START absent or "1" drops the second title line. START=0 keeps it, whether one column or two are
// mapped.
INSTANTIATE_TEST_SUITE_P(
    Read, ReadTitleLines,
    ::testing::Values(TitleCase{"StartAbsent", L"1=A,1,Code\r\n", "Code\r\n1\r\n2\r\n\r\n"},
                      TitleCase{"StartOne", L"START=1\r\n1=A,1,Code\r\n", "Code\r\n1\r\n2\r\n\r\n"},
                      TitleCase{"StartZero", L"START=0\r\n1=A,1,Code\r\n", "Code\r\n1\r\nCode\r\n2\r\n\r\n"},
                      TitleCase{"StartZeroTwoColumns", L"START=0\r\n1=A,1,Code,2,Qty\r\n",
                                "Code\r\n1\r\nCode\r\n2\r\n\r\n"}),
    [](const auto& p) { return p.param.name; });

// "1=A" has no column map, so both "T" lines stay as records. The lower-case command word "read1"
// is accepted too.
TEST_F(ReadCommandTest, WithoutAColumnMapFilesAreAppendedWhole) {
  settings(L"1=A\r\n");
  download("A20240101_080000.txt", L"T\r\n1\r\n");
  download("A20240101_090000.txt", L"T\r\n2\r\n");
  EXPECT_EQ(read(L"read1"), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/A.txt"), "T\r\n1\r\nT\r\n2\r\n\r\n");
}

// The existing data file is copied to bak as A<stamp>xxx.txt before it is replaced; the merged
// text's own backup is A<stamp>.txt.
TEST_F(ReadCommandTest, ReplacedDataFileSurvivesAsBackup) {
  settings(L"1=A,1\r\n");
  dir.write("data/A.txt", L"old");
  download("A20240101_080000.txt", L"new\r\n");
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  EXPECT_EQ(dir.read(std::string("data/bak/A") + kStamp + "xxx.txt"), "old");
  EXPECT_EQ(dir.read("data/A.txt"), "new\r\n\r\n");
}

// Only B's download is present, so A.txt, bak and B's file stay untouched, and the run still
// reports OK.
TEST_F(ReadCommandTest, NoMatchingFilesWritesNothing) {
  settings(L"1=A,1\r\n");
  dir.write("data/A.txt", L"old");
  download("B20240101_080000.txt", L"b\r\n");
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  EXPECT_EQ(msg(), "OK\r\n");
  EXPECT_EQ(dir.read("data/A.txt"), "old");
  EXPECT_EQ(files("data/bak"), Names{});
  EXPECT_EQ(files("data/download"), Names{"B20240101_080000.txt"});
}

// "AB…" begins with "A" but is no download of "A", so it stays for READ2.
TEST_F(ReadCommandTest, AnotherNameWithTheSamePrefixIsLeftAlone) {
  settings(L"1=A,1\r\n2=AB,1\r\n");
  download("A20240101_080000.txt", L"a\r\n");
  download("AB20240101_080000.txt", L"ab\r\n");
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/A.txt"), "a\r\n\r\n");
  EXPECT_EQ(files("data/download"), Names{"AB20240101_080000.txt"});
}

// There is no entry 7, so the download whose name begins with the identifier supplies the output
// name "7x". No data file with an empty name is written, and A's download stays.
TEST_F(ReadCommandTest, IdentifierWithoutAnEntryUsesTheDownloadsName) {
  settings(L"1=A,1\r\n");
  download("7x20240101_080000.txt", L"seven\r\n");
  download("A20240101_080000.txt", L"a\r\n");
  EXPECT_EQ(read(L"READ7"), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/7x.txt"), "seven\r\n\r\n");
  EXPECT_FALSE(dir.exists("data/.txt"));
  EXPECT_EQ(files("data/download"), Names{"A20240101_080000.txt"});
}

// The command word is in mixed case and the clock is moved. The merge still runs, and the terminal
// transcript stays empty, so READ is handled before the clock check and before any terminal
// traffic.
TEST_F(ReadCommandTest, StartUpHandsTheReadLineOverBeforeTheClockCheck) {
  settings(L"1=A,1\r\n");
  download("A20240101_080000.txt", L"a\r\n");
  clock.set_time({2011, 1, 1, 0, 0, 0, 6});
  state.command_line = L"rEaD1";
  EXPECT_EQ(run([&] { Form_Load(state); }), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/A.txt"), "a\r\n\r\n");
  EXPECT_TRUE(terminal.transcript().empty());
}

// Neither file ends in CRLF. The first one still gets a line end before the second file's records,
// the blanks around " 1 " are kept, and the final CRLF comes from the command.
TEST_F(ReadCommandTest, FilesWithoutAFinalLineEndKeepTheirRecordsApart) {
  settings(L"1=A,1\r\n");
  download("A20240101_080000.txt", L"Code,Qty\r\n 1 ,2");
  download("A20240101_090000.txt", L"Code,Qty\r\n3,4");
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/A.txt"), "Code,Qty\r\n 1 ,2\r\n3,4\r\n");
}

// Every file below the program directory with its content.
std::map<std::string, std::string> tree(const TempDir& d) {
  // Keys are paths relative to the program directory and values the file bytes, so a snapshot
  // comparison catches any file added, removed or rewritten.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(d.path()))
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(d.path()).string()] = read_bytes(entry.path());
  return files;
}

struct OutsideCase {
  std::wstring command_line;
  std::string download_name;  // a download file of that name, "" for none
};

// The entries name a parent folder, an absolute path, a drive-qualified name, ".." and a
// subfolder. Each must be refused with FileError "Invalid argument", a description beginning
// "data/", and an unchanged tree.
TEST_F(ReadCommandTest, NamesThatLeaveTheDataFolderAreRefusedBeforeAnythingIsTouched) {
  settings(L"1=..\\ini\\x,1\r\n2=/tmp/x,1\r\n3=C:x,1\r\n4=..,1\r\n5=A/B,1\r\n");
  const std::vector<OutsideCase> cases = {
      {L"READ1", "..\\ini\\x20240101_080000.txt"},
      {L"READ2", ""},
      {L"READ3", "C:x20240101_080000.txt"},
      {L"READ4", ""},
      {L"READ5", ""},
      {L"READ..\\..\\y", "..\\..\\yx20240101_080000.txt"},  // no entry: the identifier names it
  };
  for (const OutsideCase& c : cases) {
    SCOPED_TRACE(to_utf8(c.command_line));
    if (!c.download_name.empty()) download(c.download_name, L"T\r\nrecord\r\n");
    const auto before = tree(dir);
    try {
      // Calls merge_downloads directly with the text after the four-letter command word, so the
      // exception itself can be inspected.
      merge_downloads(state, std::wstring_view(c.command_line).substr(4));
      ADD_FAILURE() << "merged";
    } catch (const FileError& error) {
      EXPECT_EQ(error.reason(), "Invalid argument");
      EXPECT_EQ(error.description_relative_to(dir.path()).rfind(L"data/", 0), 0u);
    }
    // The snapshot also holds the downloads placed by earlier cases, so those must survive every
    // later case too.
    EXPECT_EQ(tree(dir), before);
  }
  // Through the whole command, the same refusal ends with an error exit and a message naming the
  // path relative to the program directory.
  EXPECT_EQ(read(L"READ1"), ExitStatus::error);
  EXPECT_EQ(msg(), "Error: data/../ini/x.txt: Invalid argument\r\n");
  EXPECT_FALSE(dir.exists("ini/x.txt"));
}

// data\ on a small file system of its own. Mounting needs root, as CI runs;
// elsewhere the test that needs it is skipped.
class SmallDisk {
 public:
  // Mounts a tmpfs of 256k over the folder. Any failure, such as running without root, only leaves
  // mounted_ false.
  explicit SmallDisk(std::filesystem::path where) : where_(std::move(where)) {
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallDisk() {
    // A detached unmount still succeeds if a file on it is open.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  // No copies, so only one object unmounts the folder.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

  // Fills the file system but for `spare` bytes.
  void fill_leaving(off_t spare) const {
    const std::string filler_path = (where_ / "filler").string();
    const int fd = ::open(filler_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string page(4096, 'f');
    off_t size = 0;
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) size += 4096;
    // Frees `spare` bytes by shortening the filler. For example, with 60 whole pages (245760
    // bytes) and spare 4096, the filler becomes 241664 bytes. If size is not above spare, the
    // filler is emptied.
    ASSERT_EQ(::ftruncate(fd, size > spare ? size - spare : 0), 0);
    ::close(fd);
  }
  void empty_filler() const { std::filesystem::remove(where_ / "filler"); }

 private:
  // The mount point, used for the filler path and for unmounting.
  std::filesystem::path where_;
  // True only after a successful mount, so the destructor never unmounts a folder it did not
  // mount.
  bool mounted_ = false;
};

TEST_F(ReadCommandTest, AFullDiskLosesNothingAndTheMergeCanRunAgain) {
  // The mount hides what data/ held, so bak/ and download/ are created afresh on the small disk
  // after it.
  const SmallDisk disk(dir.path() / "data");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  std::filesystem::create_directories(dir.path() / "data" / "bak");
  std::filesystem::create_directories(dir.path() / "data" / "download");
  settings(L"1=A,1\r\n");
  dir.write("data/A.txt", L"old");
  const std::wstring records = L"T\r\n" + std::wstring(20000, L'r') + L"\r\n";
  download("A20240101_080000.txt", records);
  download("A20240101_090000.txt", records);
  disk.fill_leaving(4096);  // room for the copy of the old data file only

  EXPECT_EQ(read(L"READ1"), ExitStatus::error);
  EXPECT_EQ(msg(), "Error: data/A.txt: No space left on device\r\n");
  EXPECT_EQ(dir.read("data/A.txt"), "old");
  EXPECT_EQ(files("data/download"), (Names{"A20240101_080000.txt", "A20240101_090000.txt"}));
  EXPECT_EQ(files("data"), (Names{"A.txt", "filler"})) << "no temporary file left";
  const std::string old_copy = std::string("A") + kStamp + "xxx.txt";
  EXPECT_EQ(files("data/bak"), Names{old_copy});
  EXPECT_EQ(dir.read("data/bak/" + old_copy), "old");

  disk.empty_filler();
  // Moves one second on, so the second run's copy of the old data file gets a new name beside the
  // first run's copy.
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  const std::string merged = "T\r\n" + std::string(20000, 'r') + "\r\n" + std::string(20000, 'r') + "\r\n\r\n";
  // Compared with == so that a failure does not print two 40 KB strings.
  EXPECT_TRUE(dir.read("data/A.txt") == merged);
  EXPECT_EQ(files("data/download"), Names{});
  EXPECT_EQ(files("data/bak").size(), 3u);  // two copies of the old file, one backup
}

// A failure ends the run with "Error: " and leaves the download files, every
// backup and, where the failure comes first, the data file as they were.
struct FailureCase {
  std::string what;
  bool old_data;                           // data\A.txt holds "old" before
  // Changes the tree after the old data and the download are in place and before the run.
  std::function<void(const TempDir&)> break_tree;
  std::optional<std::string> data_after;   // nullopt: data\A.txt absent
};

class ReadCommandFailure : public ReadCommandTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadCommandFailure, StopsWithTheSystemsDescriptionAndDeletesNothing) {
  const FailureCase& c = GetParam();
  SCOPED_TRACE(c.what);
  settings(L"1=A,1\r\n");
  if (c.old_data) dir.write("data/A.txt", L"old");
  download("A20240101_080000.txt", L"a\r\n");
  c.break_tree(dir);
  // Backups present before the run; after the failure, bak must hold exactly these, each still
  // "earlier".
  const auto bak_before = dir.exists("data/bak") ? files("data/bak") : Names{};

  EXPECT_EQ(read(L"READ1"), ExitStatus::error);
  EXPECT_EQ(msg().rfind("Error: ", 0), 0u) << msg();
  EXPECT_NE(msg().find("data/"), std::string::npos) << "names the file: " << msg();
  // The message names files relative to the program directory and never by the temporary folder's
  // full path.
  EXPECT_EQ(msg().find(dir.path().string()), std::string::npos) << "no folder of this PC: " << msg();
  // A folder the case removed is not checked.
  if (dir.exists("data/download")) {
    EXPECT_EQ(files("data/download"), Names{"A20240101_080000.txt"});
  }
  if (dir.exists("data/bak")) {
    EXPECT_EQ(files("data/bak"), bak_before);
    for (const auto& name : bak_before) EXPECT_EQ(dir.read("data/bak/" + name), "earlier");
  }
  if (c.data_after) {
    EXPECT_EQ(dir.read("data/A.txt"), *c.data_after);
  } else {
    EXPECT_FALSE(dir.exists("data/A.txt"));
  }
}

// Removes the folder with all it holds.
void remove(const TempDir& d, const char* folder) { std::filesystem::remove_all(d.path() / folder); }

// The cases are: download folder missing, backup folder missing with and without old data, and the
// copy name A<stamp>xxx.txt already taken, which must stop the run rather than be overwritten.
INSTANTIATE_TEST_SUITE_P(
    BrokenTrees, ReadCommandFailure,
    ::testing::Values(
        FailureCase{"no download folder", true, [](const TempDir& d) { remove(d, "data/download"); },
                    "old"},
        FailureCase{"no backup folder", true, [](const TempDir& d) { remove(d, "data/bak"); }, "old"},
        FailureCase{"no backup folder, no data yet", false,
                    [](const TempDir& d) { remove(d, "data/bak"); }, std::nullopt},
        // Two runs within one second must not replace the first run's copy.
        FailureCase{"copy of the old data taken", true,
                    [](const TempDir& d) {
                      d.write(std::string("data/bak/A") + kStamp + "xxx.txt",
                              L"earlier");
                    },
                    "old"}));

// A backup of the same second (the download's, when READ follows DOWNLOAD#
// at once) stays; the merged text's backup takes the next free second.
TEST_F(ReadCommandTest, BackupNameTakenMovesOnASecond) {
  settings(L"1=A,1\r\n");
  download("A20240101_080000.txt", L"a\r\n");
  // With no old data file there is no "xxx" copy. The next second's name sorts after the taken
  // one, so backups[1] is the merged text's backup.
  const std::string taken = std::string("A") + kStamp + ".txt";
  dir.write("data/bak/" + taken, L"earlier");
  EXPECT_EQ(read(L"READ1"), ExitStatus::ok);
  EXPECT_EQ(dir.read("data/bak/" + taken), "earlier");
  const Names backups = files("data/bak");
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(dir.read("data/bak/" + backups[1]), "a\r\n\r\n");
  EXPECT_EQ(files("data/download"), Names{});
}

}  // namespace
}  // namespace kyr::testing
