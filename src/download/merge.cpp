#include "download/merge.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"
#include "session/data_settings.h"

namespace kyr {

namespace {

constexpr std::size_t kIdentifierLength = 999;
constexpr std::string_view kLineEnd = "\r\n";

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Consumes `count` digits at the front of text.
bool take_digits(std::wstring_view& text, std::size_t count) {
  if (text.size() < count || !std::all_of(text.begin(), text.begin() + count, is_digit))
    return false;
  text.remove_prefix(count);
  return true;
}

// Consumes a plain decimal number ("12", "-1", "12.5") at the front of text.
bool take_decimal(std::wstring_view& text) {
  std::wstring_view rest = text;
  if (!rest.empty() && rest.front() == L'-') rest.remove_prefix(1);
  const auto digits = [&rest] {
    std::size_t n = 0;
    while (n < rest.size() && is_digit(rest[n])) ++n;
    rest.remove_prefix(n);
    return n;
  };
  if (digits() == 0) return false;
  if (!rest.empty() && rest.front() == L'.') {
    rest.remove_prefix(1);
    if (digits() == 0) return false;
  }
  text = rest;
  return true;
}

// Stops the run the way a failing file operation would.
[[noreturn]] void refuse(const std::filesystem::path& path, std::errc error) {
  throw FileError(path, std::make_error_code(error).message());
}

void require_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    refuse(folder, std::errc::no_such_file_or_directory);
}

// What the listed files add up to, so that the merged text is allocated once
// (growing it by doubling would hold two copies at a time).
std::size_t merged_size_bound(const std::filesystem::path& folder, const std::vector<std::wstring>& names) {
  std::size_t total = kLineEnd.size();
  for (const std::wstring& name : names) {
    std::error_code error;
    const auto size = std::filesystem::file_size(folder / path_of(name), error);
    total += (error ? 0 : static_cast<std::size_t>(size)) + kLineEnd.size();
  }
  return total;
}

std::string merge_files(const std::filesystem::path& folder, const std::vector<std::wstring>& names,
                        bool has_title_lines) {
  std::string merged;
  merged.reserve(merged_size_bound(folder, names));
  for (std::size_t i = 0; i < names.size(); ++i)
    append_download(merged, read_bytes(folder / path_of(names[i])), has_title_lines && i >= 1);
  return merged;
}

// Steps 1 to 3 of the merge; each is on the disk when the next starts.
void store_merged(const State& state, std::wstring_view read_name, std::string_view text) {
  const std::filesystem::path bak_dir = state.program_path(L"data/bak");
  require_folder(bak_dir);
  const std::wstring name(read_name);
  const std::filesystem::path data_file = state.program_path(L"data/" + name + L".txt");
  if (file_exists(data_file))
    copy_to_new_file(data_file, bak_dir / path_of(name + date_time_stamp(state.io.clock.now()) + L"xxx.txt"));
  write_bytes(data_file, text);
  write_stamped_file(bak_dir, name, state.io.clock.now(), text);
}

}  // namespace

bool is_download_of(std::wstring_view file_name, std::wstring_view read_name) {
  if (file_name.size() < read_name.size() ||
      !iequals(file_name.substr(0, read_name.size()), read_name))
    return false;
  std::wstring_view rest = file_name.substr(read_name.size());
  if (!read_name.empty() && read_name.back() == L'#') {
    if (!take_decimal(rest) || rest.empty() || rest.front() != L'#') return false;
    rest.remove_prefix(1);
  }
  if (!take_digits(rest, 8) || rest.empty() || rest.front() != L'_') return false;
  rest.remove_prefix(1);
  return take_digits(rest, 6) && iequals(rest, L".txt");
}

std::vector<std::wstring> list_downloads(const State& state, std::wstring_view read_name) {
  const std::filesystem::path folder = state.program_path(L"data/download");
  // A missing folder lists as empty, but here it means the data tree is not
  // what the download writes into: say so instead of reporting a merge.
  require_folder(folder);
  std::vector<std::wstring> names = list_files(folder, L"*.txt");
  std::erase_if(names, [read_name](const std::wstring& name) {
    return !is_download_of(name, read_name);
  });
  return names;
}

void append_download(std::string& merged, std::string content, bool skip_title_line) {
  std::erase(content, '\0');
  std::string_view part = content;
  if (const std::size_t line_end = part.find(kLineEnd); skip_title_line && line_end != part.npos)
    part.remove_prefix(line_end + kLineEnd.size());
  if (part.empty()) return;
  if (!merged.empty() && !merged.ends_with(kLineEnd)) merged += kLineEnd;
  merged += part;
}

std::string merge_contents(const std::vector<std::string>& contents, bool has_title_lines) {
  std::string merged;
  for (std::size_t i = 0; i < contents.size(); ++i)
    append_download(merged, contents[i], has_title_lines && i >= 1);
  return merged;
}

void merge_downloads(State& state, std::wstring_view argument) {
  const std::wstring id(argument.substr(0, kIdentifierLength));
  const DataSettings settings(state);
  const std::wstring file_entry = settings.file_entry(id);
  const std::wstring read_name = output_base_name(file_entry, id);
  if (!stays_in_folder(read_name))
    refuse(path_of(L"data/" + read_name + L".txt"), std::errc::invalid_argument);

  const std::filesystem::path download_dir = state.program_path(L"data/download");
  const std::vector<std::wstring> names = list_downloads(state, read_name);
  // The download puts a title line first only in a column-mapped file, and
  // not with START=0: then every first line is a record.
  const bool has_title_lines = comma_count(file_entry) >= 1 && settings.title_line();
  std::string merged = merge_files(download_dir, names, has_title_lines);
  if (merged.empty()) return;
  merged += kLineEnd;
  store_merged(state, read_name, merged);

  // Only the files merged: a download that arrived meanwhile waits for the
  // next run.
  for (const std::wstring& name : names) delete_file(download_dir / path_of(name));
}

Outcome read_command(State& state, const RunContext& run) {
  merge_downloads(state, run.argument);
  return {};
}

}  // namespace kyr
