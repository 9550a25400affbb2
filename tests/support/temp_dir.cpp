/*
 * Makes a uniquely named directory in the system temporary folder and removes it with all it holds
 * when the object goes. The constructor tries random names until create_directory makes one, and
 * the destructor removes the tree while ignoring errors. write, read and exists take paths
 * relative to that directory, and read_file returns a file's bytes whole.
 */
#include "tests/support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace kyr::testsupport {

TempDir::TempDir(std::string_view prefix) {
  // A name nobody has taken, made by the one call that fails when it is
  // taken; readable by its owner only.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  // 62 letters picked 6 times give 62^6 possible names for each prefix.
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  // create_directory returns false without an error when the name is taken, so only that case
  // tries again. Any real error ends the loop.
  for (int attempt = 0; !error && attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kLetters[generator() % kLetters.size()];
    const std::filesystem::path candidate = folder / name;
    if (std::filesystem::create_directory(candidate, error)) {
      // replace leaves only the owner's read, write and search bits (0700).
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      path_ = candidate;
      return;
    }
  }
  // After 100 taken names no error is set, so file_exists is reported.
  if (!error) error = std::make_error_code(std::errc::file_exists);
  throw std::filesystem::filesystem_error("cannot make a temporary directory", folder / prefix, error);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& relative, std::string_view bytes) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  // trunc replaces an existing file's bytes rather than appending to them.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& relative) const { return read_file(path_ / relative); }

bool TempDir::exists(const std::string& relative) const { return std::filesystem::exists(path_ / relative); }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that could not be opened leaves content empty, so the result is "".
  content << in.rdbuf();
  return content.str();
}

void make_program_folders(const std::filesystem::path& dir) {
  for (const char* folder : {"ini", "data/bak", "data/download"}) std::filesystem::create_directories(dir / folder);
}

}  // namespace kyr::testsupport
