// A limit on how large this process may make a file, for tests of a full
// disk. How the limit is set is the OS's
// (tests/unit/support/<os>/file_size_limit.cpp).
#pragma once

#include <cstdint>
#include <memory>

namespace kyr::testing {

// While it lives, no file of this process may grow past `bytes`: a write
// beyond fails as on a full disk, even for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uintmax_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  // What the limit replaced, given back at the end.
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace kyr::testing
