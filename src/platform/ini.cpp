// The profile reader, as the Windows one reads a file:
// - the file is decoded in the code page, then read line by line (LF or
//   CR LF); a line is trimmed of spaces and tabs at both ends;
// - ";" starts a comment line; "[name]" (up to the last "]") opens a section,
//   its name trimmed; a "[" line without "]" is an ordinary line; lines
//   before the first section belong to none and cannot be read;
// - "key = value" splits at the first "="; a line without "=" is no key;
// - a value starting and ending with the same quote character (" or ') loses
//   that pair; then it is cut to 254 bytes in the code page (the caller's
//   buffer) and trimmed of spaces, as read_ini leaves it;
// - when a section name occurs twice, only the first of them is searched, and
//   within it the first matching key wins.
// A file with a byte-order mark, or with LF or CR line ends only, is read as
// platform/text_file.h says; the system's own files are code-page text with
// CR LF.
#include "platform/ini.h"

#include "platform/files.h"
#include "platform/text_file.h"

namespace kyr {
namespace {

constexpr std::size_t kMaxValueBytes = 254;

std::wstring_view trim_blanks(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return {};
  const auto last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

std::wstring_view strip_quotes(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The longest leading part of value that fits in kMaxValueBytes once encoded,
// never ending in the middle of a double-byte character.
std::wstring_view cut_to_buffer(std::wstring_view value, CodePage cp) {
  // Each character takes at most two bytes: short values need no counting.
  if (value.size() <= kMaxValueBytes / 2) return value;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    bytes += encoded_length(value.substr(i, 1), cp);
    if (bytes > kMaxValueBytes) return value.substr(0, i);
  }
  return value;
}

}  // namespace

IniFile IniFile::parse(std::string_view bytes, CodePage cp) {
  const std::wstring text = decode_text_file(bytes, cp);
  IniFile file;
  Section* current = nullptr;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    auto line_end = text.find(L'\n', line_start);
    if (line_end == std::wstring::npos) line_end = text.size();
    std::wstring_view line(text.data() + line_start, line_end - line_start);
    line_start = line_end + 1;
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    line = trim_blanks(line);
    if (line.empty() || line.front() == L';') continue;

    if (const auto close = line.rfind(L']'); line.front() == L'[' && close != line.npos) {
      file.sections_.push_back({to_upper(trim_blanks(line.substr(1, close - 1))), {}});
      current = &file.sections_.back();
      continue;
    }
    const auto equals = line.find(L'=');
    if (current == nullptr || equals == std::wstring_view::npos) continue;
    std::wstring_view value = cut_to_buffer(strip_quotes(trim_blanks(line.substr(equals + 1))), cp);
    current->entries.push_back({to_upper(trim_blanks(line.substr(0, equals))), trim(value)});
  }
  return file;
}

IniFile IniFile::load(const std::filesystem::path& path, CodePage cp) {
  // read_bytes refuses a folder, FIFO or device without waiting on it: a
  // settings name that is not a regular file reads as a missing one.
  try {
    return parse(read_bytes(path), cp);
  } catch (const FileError&) {
    return {};
  }
}

std::optional<std::wstring> IniFile::find(std::wstring_view section, std::wstring_view key) const {
  const std::wstring_view section_name = trim_blanks(section);
  const std::wstring_view key_name = trim_blanks(key);
  for (const Section& s : sections_) {
    if (!iequals(s.name_upper, section_name)) continue;
    for (const Entry& e : s.entries)
      if (iequals(e.key_upper, key_name)) return e.value;
    return std::nullopt;
  }
  return std::nullopt;
}

std::wstring IniFile::get(std::wstring_view section, std::wstring_view key,
                          std::wstring_view default_value) const {
  auto value = find(section, key);
  return value ? std::move(*value) : std::wstring(default_value);
}

const IniFile& IniCache::file(const std::filesystem::path& path, CodePage cp) {
  auto it = files_.find(path);
  if (it == files_.end()) it = files_.emplace(path, IniFile::load(path, cp)).first;
  return it->second;
}

}  // namespace kyr
