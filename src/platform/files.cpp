#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <system_error>

#include "platform/os_files.h"

namespace kyr {
namespace {

std::string reason_of(const os_files::Outcome& outcome) {
  if (outcome.failure == os_files::Failure::not_regular_file) return "Not a regular file";
  return outcome.text;
}

void check(const std::filesystem::path& path, const os_files::Outcome& outcome) {
  if (outcome.failed()) throw FileError(path, reason_of(outcome));
}

// "<path>: <reason>" ("<path> -> <target>: <reason>"), each path as `text`
// gives it.
template <typename PathText>
std::wstring described(const std::filesystem::path& path, const std::filesystem::path& target,
                       const std::string& reason, PathText text) {
  std::wstring description = text(path);
  if (!target.empty()) description += L" -> " + text(target);
  return description + L": " + from_utf8(reason);
}

constexpr std::string_view kTemporaryPrefix = ".termlink-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// A name of the program's own beside `path`, in the same folder so that the
// rename stays within one file system. Random, so that two programs writing
// into one folder never meet; hidden and without ".txt", so that no listing
// of the site's files picks up a leftover of a power cut.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::mt19937_64 generator{std::random_device{}()};
  char random[17];
  std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(generator()));
  return path.parent_path() / (std::string(kTemporaryPrefix) + random + std::string(kTemporarySuffix));
}

// Writes the bytes to a temporary file beside `path`, flushed; errors name
// `path`, the file the caller knows.
std::filesystem::path write_temporary(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temporary = temporary_beside(path);
  check(path, os_files::create_synced(temporary, bytes));
  return temporary;
}

// Gives the flushed temporary file its final name by `rename` (one of the
// os_files renames); on failure the temporary file goes.
template <typename Rename>
void install(const std::filesystem::path& temporary, const std::filesystem::path& path, Rename rename) {
  if (const os_files::Outcome renamed = rename(temporary, path); renamed.failed()) {
    os_files::remove(temporary);
    throw FileError(path, reason_of(renamed));
  }
  check(path.parent_path(), os_files::sync_folder(path.parent_path()));
}

// The path as the user should read it: relative to folder when inside it,
// else only its file name.
std::wstring relative_for_user(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (path.empty() || path.is_relative()) return text_of(path);
  const std::filesystem::path relative = path.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") return text_of(path.filename());
  return text_of(relative);
}

}  // namespace

FileError::FileError(std::filesystem::path path, std::string reason, std::filesystem::path target)
    : std::runtime_error(to_utf8_lossless(described(path, target, reason, text_of))),
      path_(std::move(path)),
      target_(std::move(target)),
      reason_(std::move(reason)) {}

std::wstring FileError::description() const { return from_utf8(what()); }

std::wstring FileError::description_relative_to(const std::filesystem::path& folder) const {
  std::filesystem::path base = folder.lexically_normal();
  if (base.has_parent_path() && !base.has_filename()) base = base.parent_path();
  return described(path_, target_, reason_,
                   [&base](const std::filesystem::path& path) { return relative_for_user(path, base); });
}

std::string read_bytes(const std::filesystem::path& path) {
  std::string bytes;
  check(path, os_files::read_regular(path, bytes));
  return bytes;
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  install(write_temporary(path, bytes), path, os_files::rename_over);
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  install(write_temporary(path, bytes), path, os_files::rename_new);
}

void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path temporary = temporary_beside(to);
  bool source_failed = false;
  if (const os_files::Outcome copied = os_files::copy_synced(from, temporary, source_failed); copied.failed())
    throw FileError(source_failed ? from : to, reason_of(copied));
  install(temporary, to, os_files::rename_new);
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

void delete_file(const std::filesystem::path& path) { check(path, os_files::remove(path)); }

void remove_leftover_temporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kTemporaryPrefix) && name.ends_with(kTemporarySuffix) &&
        entry.is_regular_file(error) && !entry.is_symlink(error))
      os_files::remove(entry.path());
  }
}

void rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (const os_files::Outcome renamed = os_files::rename_over(from, to); renamed.failed())
    throw FileError(from, reason_of(renamed), to);
  check(to.parent_path(), os_files::sync_folder(to.parent_path()));
  if (from.parent_path() != to.parent_path())
    check(from.parent_path(), os_files::sync_folder(from.parent_path()));
}
std::vector<std::wstring> list_files(const std::filesystem::path& folder, std::wstring_view pattern,
                                     FileKinds kinds) {
  std::vector<std::wstring> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
      return names;
    throw FileError(folder, error.message());
  }
  for (const auto& entry : entries) {
    std::error_code type_error;
    const bool listed = kinds == FileKinds::regular ? entry.is_regular_file(type_error)
                                                    : !entry.is_directory(type_error);
    if (!listed) continue;
    std::wstring name = text_of(entry.path().filename());
    if (wildcard_match(pattern, name)) names.push_back(std::move(name));
  }
  // Code-point order, which is the byte order of the UTF-8 names.
  std::sort(names.begin(), names.end());
  return names;
}

bool wildcard_match(std::wstring_view pattern, std::wstring_view name) {
  // As on the system's home platform, "x.*" also matches a name "x" that has
  // no extension at all ("*.*" matches every file).
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
      name.find(L'.') == std::wstring_view::npos &&
      wildcard_match(pattern.substr(0, pattern.size() - 2), name))
    return true;

  // Greedy match that backtracks only to the last "*": linear in practice.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::wstring_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || iequals(pattern.substr(p, 1), name.substr(n, 1)))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

}  // namespace kyr
