// Files as the program sees them: read and written whole, in the code page.
//
// File names are UTF-8 on this platform; the program's texts convert with
// path_of(). Errors throw FileError carrying the system's description, which
// callers show to the user or write to msg.txt as it is.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kyr {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The description for the user, in the program's text.
  std::wstring description() const { return from_utf8(what()); }
};

std::filesystem::path path_of(std::wstring_view text);
std::wstring text_of(const std::filesystem::path& path);

// Whole-file byte I/O. read_bytes throws for a missing file.
std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

bool file_exists(const std::filesystem::path& path);
void delete_file(const std::filesystem::path& path);     // throws when it fails
void rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The names (without folder) of the regular files in folder whose names match
// a wildcard pattern ("*" any run, "?" one character; letters without regard
// to case, as the host's file names are), in ascending name order. A missing
// folder gives an empty list.
std::vector<std::wstring> list_files(const std::filesystem::path& folder, std::wstring_view pattern);

// The wildcard match used by list_files.
bool wildcard_match(std::wstring_view pattern, std::wstring_view name);

}  // namespace kyr
