// The READ command: merges the files that "DOWNLOAD#" runs left in
// data\download into one data file per output name, without the terminal.
//
// How it works: "READ" followed by an identifier names a [File] entry of
// ini\file.ini and so an output name (the first item, else the identifier
// followed by "x", as the download names it). The download files of exactly
// that name (the name, for a name ending in "#" the terminal number and "#",
// then the download's stamp "<yyyymmdd>_<hhmmss>.txt") are joined in name
// order; when the entry has a column map, every file after the first loses
// its title line. The old data\<name>.txt moves into data\bak as
// "<name><stamp>xxx.txt", the merged text goes to data\<name>.txt and to a
// backup "<name><stamp>.txt", and only then are the merged files deleted.
//
// Nothing is ever overwritten in data\bak: a backup name that exists already
// (two runs within one second) stops the run before it touches anything.
// Every failure stops at once and ends the program with "Error: " and the
// system's description in msg.txt; steps already done stay done.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/state.h"

namespace kyr {

// The command line from its fifth character on is the identifier. Ends the
// program with "OK" or "Error: ...".
[[noreturn]] void read_command(State& state);

// The download files of an output name in data\download, in name order.
// Throws FileError when the folder is missing or cannot be read.
std::vector<std::wstring> list_downloads(const State& state, std::wstring_view read_name);

// Whether a file name is a download file of the output name: the name (letter
// case aside, as the host's file names), for a name ending in "#" the
// terminal number in plain decimal and "#", then "<yyyymmdd>_<hhmmss>.txt".
bool is_download_of(std::wstring_view file_name, std::wstring_view read_name);

// The merged text of the files' contents, in order: each content without NUL
// characters and trimmed of blanks; with a column map, a content after the
// first that holds a CR LF contributes only what follows its first CR LF.
std::wstring merge_contents(const std::vector<std::wstring>& contents, bool has_column_map);

}  // namespace kyr
