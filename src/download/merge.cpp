#include "download/merge.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"
#include "session/shared.h"
#include "session/data_settings.h"

namespace kyr {

namespace {

constexpr std::size_t kIdentifierStart = 4;  // after "READ"
constexpr std::size_t kIdentifierLength = 999;
constexpr std::wstring_view kLineEnd = L"\r\n";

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
  throw FileError(path.string() + ": " + std::make_error_code(error).message());
}

void require_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    refuse(folder, std::errc::no_such_file_or_directory);
}

// A backup in data\bak is the only copy of what it holds: never replace one.
void require_new(const std::filesystem::path& path) {
  std::error_code error;
  const bool taken = std::filesystem::exists(std::filesystem::symlink_status(path, error));
  if (error && error != std::errc::no_such_file_or_directory)
    throw FileError(path.string() + ": " + error.message());
  if (taken) refuse(path, std::errc::file_exists);
}

void merge(State& state) {
  const std::wstring id = state.command_line.substr(
      std::min(kIdentifierStart, state.command_line.size()), kIdentifierLength);
  const DataSettings settings(state);
  const std::wstring file_entry = settings.file_entry(id);
  const std::wstring read_name = output_base_name(file_entry, id);

  const std::filesystem::path download_dir = state.program_path(L"data/download");
  const std::vector<std::wstring> names = list_downloads(state, read_name);
  std::vector<std::wstring> contents;
  contents.reserve(names.size());
  for (const std::wstring& name : names)
    contents.push_back(load_text(state, download_dir / path_of(name)));
  const std::wstring merged = merge_contents(contents, comma_count(file_entry) >= 1);
  if (merged.empty()) return;

  const std::filesystem::path bak_dir = state.program_path(L"data/bak");
  require_folder(bak_dir);
  const std::filesystem::path data_file = state.program_path(L"data/" + read_name + L".txt");
  if (file_exists(data_file)) {
    const std::filesystem::path replaced =
        bak_dir / path_of(read_name + date_time_stamp(state.io.clock.now()) + L"xxx.txt");
    require_new(replaced);
    rename_file(data_file, replaced);
  }
  const std::wstring text = merged + std::wstring(kLineEnd);
  save_text(state, data_file, text);
  const std::filesystem::path backup =
      bak_dir / path_of(read_name + date_time_stamp(state.io.clock.now()) + L".txt");
  require_new(backup);
  save_text(state, backup, text);

  // Only the files merged: a download that arrived meanwhile waits for the
  // next run.
  for (const std::wstring& name : names) delete_file(download_dir / path_of(name));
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

std::wstring merge_contents(const std::vector<std::wstring>& contents, bool has_column_map) {
  std::wstring merged;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    std::wstring content = contents[i];
    std::erase(content, L'\0');
    content = trim(content);
    const std::size_t line_end = content.find(kLineEnd);
    if (has_column_map && i >= 1 && line_end != std::wstring::npos) {
      merged.append(content, line_end + kLineEnd.size());
    } else {
      merged += content;
    }
  }
  return merged;
}

void read_command(State& state) {
  try {
    merge(state);
  } catch (const FileError& error) {
    exit_msg(state, L"Error: " + error.description());
  }
  exit_msg(state, L"OK");
}

}  // namespace kyr
