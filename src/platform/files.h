// Files as the program sees them: read and written whole, in the code page.
//
// The program's texts and file names convert with path_of() and text_of(),
// as the OS names files (platform/<os>/base/file_names.cpp). On POSIX
// systems a name is UTF-8 bytes, and its bytes come back as they were whether
// or not they are UTF-8: a byte that is none (a GBK name copied from a
// Windows PC) travels through the text as U+DC00 + byte, as from_utf8 reads
// it, and path_of writes it back as that byte; a "\" in the text is the
// folder separator, as in the site's settings. Errors throw FileError
// carrying the system's description.
//
// How a write works: the bytes go to a new temporary file beside the final
// name (".termlink-<random>.tmp"), are flushed to the disk, and the temporary
// file is renamed over the final name; then the folder is flushed, so that
// the new name survives a power cut too. A reader sees the old file or the new
// one, never a part; a failed write removes its temporary file and leaves the
// final name as it was. A symlink at the final name is replaced, not
// followed. The file written is a new one: it has the default permissions,
// not those of the file it replaces.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kyr {

// A failing file operation: the file (and for a rename, the new name) and the
// system's description of what went wrong. The text goes to the user, in a
// box or in msg.txt; description_relative_to() keeps the PC's folders out of
// it.
class FileError : public std::runtime_error {
 public:
  FileError(std::filesystem::path path, std::string reason, std::filesystem::path target = {});

  const std::filesystem::path& path() const { return path_; }
  // The rename's new name; empty for other operations.
  const std::filesystem::path& target() const { return target_; }
  // The system's description ("No space left on device").
  const std::string& reason() const { return reason_; }

  // "<path>: <reason>" ("<path> -> <target>: <reason>"), with the paths as
  // given, in the program's text; what() holds the same in UTF-8.
  std::wstring description() const;
  // As description(), with each absolute path inside `folder` written
  // relative to it ("data/bak/A.txt") and any other absolute path reduced to
  // its file name. Relative paths stay as they are.
  std::wstring description_relative_to(const std::filesystem::path& folder) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path target_;
  std::string reason_;
};

std::filesystem::path path_of(std::wstring_view text);
std::wstring text_of(const std::filesystem::path& path);

// The whole content of a regular file. Throws for a missing file and refuses
// anything that is not a regular file (a folder, a FIFO, a device) at once,
// without waiting on it.
std::string read_bytes(const std::filesystem::path& path);

// Replaces the file's content durably (see above). Throws FileError; on
// failure the file is as it was.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

// As write_bytes for a name that must not exist yet: a backup is never
// replaced. Throws FileError ("File exists") when the name is taken, and then
// leaves it alone.
void write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Durably copies the regular file `from` to the new name `to` (in any
// folder), with the rules of write_new_file. The content is copied in pieces,
// never held whole.
void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes what durable writes cut off by a power cut or a kill left in the
// folder: regular files named like their temporary files. Only for a folder
// no other running instance writes into (the caller holds the program
// folder's claim). Best effort: what cannot go stays, without a word.
void remove_leftover_temporaries(const std::filesystem::path& folder);

bool file_exists(const std::filesystem::path& path);
void delete_file(const std::filesystem::path& path);     // throws when it fails
// Renames in one step, replacing a file of the new name, and flushes the
// folders involved.
void rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Which entries of a folder list_files lists: regular files, or every entry
// that is not a folder (a FIFO, a device, a symlink to one or to nothing),
// for a caller that must report a name it cannot read rather than miss it.
enum class FileKinds { regular, all_but_folders };

// The names (without folder) of the regular files in folder whose names match
// a wildcard pattern ("*" any run, "?" one character; letters without regard
// to case, as the host's file names are), in ascending name order. A missing
// folder gives an empty list.
std::vector<std::wstring> list_files(const std::filesystem::path& folder, std::wstring_view pattern,
                                     FileKinds kinds = FileKinds::regular);

// The wildcard match used by list_files.
bool wildcard_match(std::wstring_view pattern, std::wstring_view name);

}  // namespace kyr
