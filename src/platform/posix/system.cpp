// The program's place in the system: language, folder, running twin, ending.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/numbers.h"
#include "platform/posix/posix_platform.h"
#include "platform/text.h"

namespace kyr {
namespace {

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path executable_path() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

// FNV-1a: a name that is the same for every build and run of the program.
std::uint64_t stable_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

int language_for(std::string_view kyr_lang, std::string_view locale) {
  const double chosen = number_value(from_utf8(kyr_lang));
  if (chosen >= 1 && chosen <= 0xFFFF) return static_cast<int>(chosen);
  if (locale.starts_with("zh_TW")) return 1028;
  if (locale.starts_with("zh_CN")) return 2052;
  return 1033;
}

PosixSystem::~PosixSystem() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

int PosixSystem::default_language() const {
  std::string_view locale = env("LC_ALL");
  if (locale.empty()) locale = env("LC_MESSAGES");
  if (locale.empty()) locale = env("LANG");
  return language_for(env("KYR_LANG"), locale);
}

std::filesystem::path PosixSystem::program_dir() const {
  std::error_code ec;
  const std::string_view home = env("KYR_HOME");
  if (!home.empty()) return std::filesystem::absolute(home, ec);
  return executable_path().parent_path();
}

std::filesystem::path PosixSystem::instance_lock_path() const {
  // Outside the program directory, so that nothing appears among the site's
  // files; per user, because /tmp does not let one user open another's file.
  std::error_code ec;
  std::filesystem::path folder(env("XDG_RUNTIME_DIR"));
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
  }
  const std::string key =
      std::filesystem::weakly_canonical(program_dir(), ec).string() + '\0' + executable_path().filename().string();
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stable_hash(key)));
  return folder / ("termlink-" + std::to_string(::getuid()) + "-" + hash + ".lock");
}

bool PosixSystem::another_instance_running() {
  if (lock_fd_ >= 0) return false;
  const int fd = ::open(instance_lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Nowhere to keep the claim: better to run than to refuse for ever.
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
  }
  lock_fd_ = fd;  // held until this object or the process ends
  return false;
}

void PosixSystem::tell_caller(std::wstring_view line) {
  std::cerr << to_utf8(line) << '\n';
  std::cerr.flush();
}

void PosixSystem::end_program(ExitStatus status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(static_cast<int>(status));
}

}  // namespace kyr
