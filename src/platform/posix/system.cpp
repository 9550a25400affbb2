// The program's place in the system: language, folder, running twin, ending.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

std::filesystem::path executable_path() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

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

bool PosixSystem::another_instance_running() {
  if (lock_fd_ >= 0) return false;
  // Close-on-exec, so that pre.exe or post.exe do not hold the claim after
  // the program ends.
  const int fd = ::open(program_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

}  // namespace kyr
