#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace kyr {
namespace {

// "<path>: <the system's description>", the way the error reaches the user.
[[noreturn]] void throw_file_error(const std::string& what, int error) {
  throw FileError(what + ": " + std::generic_category().message(error));
}

[[noreturn]] void throw_file_error(const std::filesystem::path& path, int error) {
  throw_file_error(path.string(), error);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close (a full disk on some file systems)
  // can be reported; returns 0 or the error.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace

std::filesystem::path path_of(std::wstring_view text) {
  // Names built from the site's settings may use the Windows separator.
  std::string name = to_utf8(text);
  std::replace(name.begin(), name.end(), '\\', '/');
  return std::filesystem::path(std::move(name));
}

std::wstring text_of(const std::filesystem::path& path) { return from_utf8(path.native()); }

std::string read_bytes(const std::filesystem::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw_file_error(path, errno);
  struct stat info {};
  std::string bytes;
  if (::fstat(file.get(), &info) == 0 && info.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      throw_file_error(path, errno);
    }
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  return bytes;
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) throw_file_error(path, errno);
  while (!bytes.empty()) {
    const ssize_t count = ::write(file.get(), bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throw_file_error(path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  if (const int error = file.close(); error != 0) throw_file_error(path, error);
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

void delete_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) throw_file_error(path, errno);
}

void rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) throw_file_error(from.string() + " -> " + to.string(), errno);
}

std::vector<std::wstring> list_files(const std::filesystem::path& folder, std::wstring_view pattern) {
  std::vector<std::wstring> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
      return names;
    throw_file_error(folder, error.value());
  }
  for (const auto& entry : entries) {
    std::error_code type_error;
    if (!entry.is_regular_file(type_error)) continue;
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
