// The READ command: merges the files that "DOWNLOAD#" runs left in
// data\download into one data file per output name, without the terminal.
//
// How it works: "READ" followed by an identifier names a [File] entry of
// ini\file.ini and so an output name (the first item, else the identifier
// followed by "x", as the download names it). A name that would reach outside
// the data folder is refused before anything is read. The download files of
// exactly that name (the name, for a name ending in "#" the terminal number
// and "#", then the download's stamp "<yyyymmdd>_<hhmmss>.txt") are joined in
// name order, as bytes of the code page, one file in memory at a time; when
// the files have title lines (the entry has a column map and [File] START is
// not "0"), every file after the first loses its first line. Then, each step
// flushed to the disk before the next:
//   1. a copy of the old data\<name>.txt goes to data\bak as
//      "<name><stamp>xxx.txt";
//   2. the merged text replaces data\<name>.txt;
//   3. the merged text goes to the backup data\bak\<name><stamp>.txt;
//   4. only then are the merged download files deleted.
// A failure at any step leaves every download file in place, so the merge
// can simply run again. Nothing is ever overwritten in data\bak: the merged
// text's backup moves on to the next free second when its stamp is taken (a
// download's backup of the same second); a copy of the old data file whose
// name exists already (two merges within one second) stops the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/outcome.h"
#include "session/state.h"

namespace kyr {

// The merge of the identifier that follows READ on the command line (its
// first 999 characters). Throws FileError (its description_relative_to the
// program directory is the user's text); never ends the program.
void merge_downloads(State& state, std::wstring_view argument);

// The READ command word: merge_downloads for its argument. A failure is the
// FileError, which the frame reports with the system's description.
Outcome read_command(State& state, const RunContext& run);

// The download files of an output name in data\download, in name order.
// Throws FileError when the folder is missing or cannot be read.
std::vector<std::wstring> list_downloads(const State& state, std::wstring_view read_name);

// Whether a file name is a download file of the output name: the name (letter
// case aside, as the host's file names), for a name ending in "#" the
// terminal number in plain decimal and "#", then "<yyyymmdd>_<hhmmss>.txt".
bool is_download_of(std::wstring_view file_name, std::wstring_view read_name);

// Appends one download file's bytes to the merged bytes: without its NUL
// bytes; with skip_title_line and a CR LF in it, only what follows its first
// CR LF. A record is never glued to the next file's first one: when the
// merged bytes do not end with CR LF, one goes between. The bytes are the code
// page's: CR, LF and NUL never occur inside a double-byte character of GBK or
// Big5, so no character is cut.
void append_download(std::string& merged, std::string content, bool skip_title_line);

// The merged bytes of whole files, in order (append_download for each; with
// title lines, every file after the first skips its first line).
std::string merge_contents(const std::vector<std::string>& contents, bool has_title_lines);

}  // namespace kyr
