// The operating system's file calls that files.cpp builds on: the few steps
// of a durable write and of a careful read, one implementation per OS
// (platform/posix/fs/os_files.cpp on POSIX systems).
//
// Every function returns 0 or the system's error number (errno values, whose
// text std::generic_category() gives), or kNotRegularFile; none throws. Paths
// are used as given: none of these functions resolves or checks a name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kyr::os_files {

// A path that exists but is neither a regular file nor a folder (a FIFO, a
// device, a socket). A folder gives EISDIR.
inline constexpr int kNotRegularFile = -1;

// Reads the whole regular file into bytes (replacing what it held). Anything
// but a regular file is refused without opening it for long and without
// waiting on it: a FIFO never blocks the caller.
int read_regular(const std::filesystem::path& path, std::string& bytes);

// Creates a file that must not exist yet (a symlink at path is not followed:
// EEXIST), writes bytes and flushes them to the disk. On failure the file is
// removed again.
int create_synced(const std::filesystem::path& path, std::string_view bytes);

// As create_synced, with the content of the regular file `from`, copied in
// pieces (the file is never held in memory whole). On failure, source_failed
// tells whether reading `from` failed rather than writing `to`.
int copy_synced(const std::filesystem::path& from, const std::filesystem::path& to, bool& source_failed);

// Gives `from` the name `to` in one step, replacing whatever has that name
// (a symlink there is replaced, not followed).
int rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives `from` the name `to` in one step; EEXIST when `to` exists already.
int rename_new(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a name (never a folder).
int remove(const std::filesystem::path& path);

// Flushes the folder's list of names to the disk, so that a name created,
// renamed or removed in it survives a power cut. File systems that cannot
// flush a folder count as done.
int sync_folder(const std::filesystem::path& folder);

}  // namespace kyr::os_files
