// The file size limit on POSIX systems: RLIMIT_FSIZE, with SIGXFSZ ignored so
// that a write beyond fails with EFBIG instead of ending the process.
#include "tests/unit/support/file_size_limit.h"

#include <sys/resource.h>

#include <csignal>

namespace kyr::testing {

struct FileSizeLimit::Saved {
  rlimit limit{};
  void (*handler)(int) = nullptr;
};

FileSizeLimit::FileSizeLimit(std::uintmax_t bytes) : saved_(std::make_unique<Saved>()) {
  ::getrlimit(RLIMIT_FSIZE, &saved_->limit);
  saved_->handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved_->limit;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_->limit);
  std::signal(SIGXFSZ, saved_->handler);
}

}  // namespace kyr::testing
