// The operating system's file calls that files.cpp builds on: the few steps
// of a durable write and of a careful read, one implementation per OS
// (platform/posix/base/os_files.cpp on POSIX systems).
//
// Every function returns an Outcome: nothing went wrong, or what kind of
// failure it was with the system's own description of it; none throws. Paths
// are used as given: none of these functions resolves or checks a name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kyr::os_files {

// The failures that the program's own rules tell apart; every other one is
// `other`, told by its text alone.
enum class Failure {
  none,
  not_found,         // the name (or a folder on its way) does not exist
  exists,            // the new name is taken
  is_folder,         // a folder where a file was meant
  not_regular_file,  // neither a regular file nor a folder: a FIFO, a device, a socket
  other,
};

struct Outcome {
  Failure failure = Failure::none;
  // The system's description ("No space left on device"); empty for
  // not_regular_file, which no system call reports as such.
  std::string text;

  bool failed() const { return failure != Failure::none; }
};

// Reads the whole regular file into bytes (replacing what it held). Anything
// but a regular file is refused without opening it for long and without
// waiting on it: a FIFO never blocks the caller.
Outcome read_regular(const std::filesystem::path& path, std::string& bytes);

// Creates a file that must not exist yet (a symlink at path is not followed:
// exists), writes bytes and flushes them to the disk. On failure the file is
// removed again.
Outcome create_synced(const std::filesystem::path& path, std::string_view bytes);

// As create_synced, with the content of the regular file `from`, copied in
// pieces (the file is never held in memory whole). On failure, source_failed
// tells whether reading `from` failed rather than writing `to`.
Outcome copy_synced(const std::filesystem::path& from, const std::filesystem::path& to, bool& source_failed);

// Gives `from` the name `to` in one step, replacing whatever has that name
// (a symlink there is replaced, not followed).
Outcome rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `from` the name `to` in one step; exists when `to` exists already.
Outcome rename_new(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a name (never a folder).
Outcome remove(const std::filesystem::path& path);

// Flushes the folder's list of names to the disk, so that a name created,
// renamed or removed in it survives a power cut. File systems (and systems)
// that cannot flush a folder count as done.
Outcome sync_folder(const std::filesystem::path& folder);

}  // namespace kyr::os_files
