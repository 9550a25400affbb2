// INI files with the semantics of the Windows profile reader.
//
// Section and key names compare without regard to case; names and values are
// trimmed of blanks; the first matching section and the first matching key in
// it win; one pair of enclosing quotes (" or ') around a value is removed; a
// line without "=" inside a section is not a key; a missing file, section or
// key yields the caller's default. Values longer than 254 bytes (in the code
// page) come back cut to their first 254 bytes, without splitting a
// double-byte character. Nothing here writes an INI file.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kyr {

class IniFile {
 public:
  // Parses the bytes of a whole file.
  static IniFile parse(std::string_view bytes, CodePage cp);
  // Reads and parses a file; a missing or unreadable file is an empty one.
  static IniFile load(const std::filesystem::path& path, CodePage cp);

  // The value, or nullopt when the section or key is missing. An empty value
  // is an empty text, not nullopt.
  std::optional<std::wstring> find(std::wstring_view section, std::wstring_view key) const;
  std::wstring get(std::wstring_view section, std::wstring_view key,
                   std::wstring_view default_value = {}) const;

 private:
  struct Entry {
    std::wstring key_upper;
    std::wstring value;
  };
  struct Section {
    std::wstring name_upper;
    std::vector<Entry> entries;
  };
  std::vector<Section> sections_;
};

// Parsed files by path, so that an operation that asks for a key per record
// parses each file once. Operations clear it when they start, so that a file
// edited between two operations is read afresh.
class IniCache {
 public:
  const IniFile& file(const std::filesystem::path& path, CodePage cp);
  void clear() { files_.clear(); }

 private:
  std::map<std::filesystem::path, IniFile> files_;
};

}  // namespace kyr
