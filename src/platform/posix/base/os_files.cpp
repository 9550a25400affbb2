// The file calls of platform/os_files.h on POSIX systems (Linux first).
//
// This file is compiled into the portable platform library, not into
// kyr_posix: the portable file helpers stand on it alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/os_files.h"

namespace kyr::os_files {
namespace {

constexpr std::size_t kChunk = 1 << 16;

// Inside this file a failure is an errno value, or this for a path that is
// neither a regular file nor a folder; 0 is none.
constexpr int kNotRegularFile = -1;

Outcome outcome_of(int error) {
  switch (error) {
    case 0: return {};
    case kNotRegularFile: return {.failure = Failure::not_regular_file, .text = {}};
    case ENOENT: return {.failure = Failure::not_found, .text = std::generic_category().message(error)};
    case EEXIST: return {.failure = Failure::exists, .text = std::generic_category().message(error)};
    case EISDIR: return {.failure = Failure::is_folder, .text = std::generic_category().message(error)};
    default: return {.failure = Failure::other, .text = std::generic_category().message(error)};
  }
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
  bool valid() const { return fd_ >= 0; }
  // Closes now, so that a failing close (a full disk on some file systems)
  // is reported; returns 0 or the error.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int type_error(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : kNotRegularFile;
}

// Opens a regular file for reading. The stat before opening keeps us from
// opening a device at all (opening a serial port toggles its lines); the
// fstat after it closes the gap in which the name could change. O_NONBLOCK
// makes the open of a FIFO return at once instead of waiting for a writer.
int open_regular(const std::filesystem::path& path, int& fd, struct stat& info) {
  if (::stat(path.c_str(), &info) != 0) return errno;
  if (const int error = type_error(info.st_mode)) return error;
  fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  if (::fstat(fd, &info) != 0) return errno;
  return type_error(info.st_mode);
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

// Reads up to `size` bytes; 0 bytes read means the end of the file.
int read_some(int fd, char* buffer, std::size_t size, std::size_t& count) {
  for (;;) {
    const ssize_t result = ::read(fd, buffer, size);
    if (result >= 0) {
      count = static_cast<std::size_t>(result);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int open_new(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

// Flushes and closes a new file; on any failure removes it.
int finish_new(Descriptor& file, const std::filesystem::path& path, int error) {
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  const int close_error = file.close();
  if (error == 0) error = close_error;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

int copy_content(int from, int to, bool& source_failed) {
  char chunk[kChunk];
  for (;;) {
    std::size_t count = 0;
    if (const int error = read_some(from, chunk, sizeof chunk, count)) {
      source_failed = true;
      return error;
    }
    if (count == 0) return 0;
    if (const int error = write_all(to, std::string_view(chunk, count))) return error;
  }
}

int read_regular_errno(const std::filesystem::path& path, std::string& bytes) {
  int fd = -1;
  struct stat info {};
  const int open_error = open_regular(path, fd, info);
  Descriptor file(fd);
  if (open_error != 0) return open_error;
  bytes.clear();
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[kChunk];
  for (;;) {
    std::size_t count = 0;
    if (const int error = read_some(file.get(), chunk, sizeof chunk, count)) return error;
    if (count == 0) return 0;
    bytes.append(chunk, count);
  }
}

int create_synced_errno(const std::filesystem::path& path, std::string_view bytes) {
  Descriptor file(open_new(path));
  if (!file.valid()) return errno;
  return finish_new(file, path, write_all(file.get(), bytes));
}

int copy_synced_errno(const std::filesystem::path& from, const std::filesystem::path& to, bool& source_failed) {
  int fd = -1;
  struct stat info {};
  const int open_error = open_regular(from, fd, info);
  Descriptor source(fd);
  source_failed = open_error != 0;
  if (open_error != 0) return open_error;
  Descriptor file(open_new(to));
  if (!file.valid()) return errno;
  return finish_new(file, to, copy_content(source.get(), file.get(), source_failed));
}

int rename_over_errno(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int rename_new_errno(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL: a file system without the flag; fall back to link and unlink.
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

int remove_errno(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int sync_folder_errno(const std::filesystem::path& folder) {
  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return errno;
  if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

}  // namespace

Outcome read_regular(const std::filesystem::path& path, std::string& bytes) {
  return outcome_of(read_regular_errno(path, bytes));
}

Outcome create_synced(const std::filesystem::path& path, std::string_view bytes) {
  return outcome_of(create_synced_errno(path, bytes));
}

Outcome copy_synced(const std::filesystem::path& from, const std::filesystem::path& to, bool& source_failed) {
  return outcome_of(copy_synced_errno(from, to, source_failed));
}

Outcome rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  return outcome_of(rename_over_errno(from, to));
}

Outcome rename_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  return outcome_of(rename_new_errno(from, to));
}

Outcome remove(const std::filesystem::path& path) { return outcome_of(remove_errno(path)); }

Outcome sync_folder(const std::filesystem::path& folder) { return outcome_of(sync_folder_errno(folder)); }

}  // namespace kyr::os_files
