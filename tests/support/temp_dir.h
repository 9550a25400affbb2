// A fresh directory in the system's temporary folder, removed with all it
// holds when the object goes. Shared by the end-to-end tests, the unit tests
// and the benchmarks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kyr::testsupport {

class TempDir {
 public:
  // The directory's name starts with `prefix`; the rest makes it unique.
  // Throws std::filesystem::filesystem_error when it cannot be made.
  explicit TempDir(std::string_view prefix = "kyr-test-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes bytes to a file below the directory, making its folders.
  void write(const std::string& relative, std::string_view bytes) const;
  // The file's bytes; empty when it does not exist.
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The folders a program directory needs: ini/, data/bak/, data/download/.
void make_program_folders(const std::filesystem::path& dir);

}  // namespace kyr::testsupport
