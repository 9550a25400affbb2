// The data layout settings, ini\file.ini: which lookup files the upload sends
// and how their lines are cut, how the download names, separates and lays out
// the files it writes, the terminal's batch slots, the subtotal rules, and
// whether a download clears the terminal.
//
// The site writes the file; the program only reads it, through read_ini's
// cache, which the start of every operation empties: an edit made while the
// program runs counts from the next operation on, and the file is parsed once
// per operation however many readers ask. Every key reads with the empty
// default: an absent file, section or key is the empty text.
//
// The names of the data folder that depend on these settings (the output name
// of an identifier, the date-and-time stamps) live here too, so that the
// download that writes the files and the merge that reads them agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/text.h"
#include "session/state.h"

namespace kyr {

// Item `index` of a value split at every comma, counted from 0. An item past
// the last one is the empty text, as if commas had been appended.
std::wstring item_of(std::wstring_view value, std::size_t index);
// The number value of item `index` (0 when the item is missing or empty).
double item_number(std::wstring_view value, std::size_t index);
// How many commas the value holds (0 for a value without a comma).
std::size_t comma_count(std::wstring_view value);

// A separator from a list of character codes ("44" is ",", "13,10" is CR LF):
// one character per item, in order; the empty value gives the empty text.
// Each item's number value, rounded half to even, is a code of the code page:
// 0..127 is that character, 128..255 the single byte decoded in the code page
// (128 in GBK is the euro sign; a byte that only leads a double-byte character
// is carried as an undecodable byte and written back as that same byte). A
// code outside 0..255 names no character and adds nothing; an empty item
// reads as 0 ("13," is CR, NUL).
std::wstring separator_text(std::wstring_view codes, CodePage cp);

// Where the separator keys come from: the system update and the upload read
// [File]; the download reads [Download] and, for a key that reads empty there,
// [File].
enum class SeparatorKeys { file, download_first };

class DataSettings {
 public:
  // The settings of ini\file.ini under the state's program folder.
  explicit DataSettings(State& state);

  // Any key, trimmed; empty when missing.
  std::wstring value(std::wstring_view section, std::wstring_view key) const;
  // The number value of item `index` of a key (see item_of), rounded half to
  // even. A value beyond a signed 32-bit number is no count or column a site
  // can mean: refused (an OperationError naming the file, the key and its
  // value) before anything is sent or written.
  std::int64_t whole_item(std::wstring_view section, std::wstring_view key, std::size_t index) const;

  // [File] DATA: the lookup file names, the first being the main file.
  std::wstring data_names() const { return value(L"File", L"DATA"); }
  // [File] START as written.
  std::wstring start() const { return value(L"File", L"START"); }
  // Download: converted files carry a title line unless START is exactly "0".
  bool title_line() const { return start() != L"0"; }
  // [File] EXT: "1" at its start runs pre.exe before an upload, "1" at its
  // end runs post.exe after a download.
  bool pre_enabled() const;
  bool post_enabled() const;
  // [File] CLTOT: exactly "0" leaves the terminal's records after a download
  // (and keeps the clear-data button shown); anything else clears them.
  bool clears_terminal() const { return value(L"File", L"CLTOT") != L"0"; }
  // [File] FIX: exactly "RIGHT" right-aligns fixed-width columns.
  bool fix_right() const { return value(L"File", L"FIX") == L"RIGHT"; }

  // Builds state.settings.field_sep and record_sep, where every reader of
  // the separators takes them from.
  void build_separators(SeparatorKeys keys) const;
  // The field separator of FIELDS in the sections `keys` names. The lookup
  // files and the upload's prepared copies of them are cut with
  // field_sep(SeparatorKeys::file), whatever the download writes with.
  std::wstring field_sep(SeparatorKeys keys) const;

  // [File] <id>: the output name, then the column map.
  std::wstring file_entry(std::wstring_view id) const { return value(L"File", id); }
  // <id>FIX of [Download], else of [File]: the fixed column widths.
  std::wstring fix_spec(std::wstring_view id) const;
  // [Subtotal] <id>: the subtotal rule of that file.
  std::wstring subtotal(std::wstring_view id) const { return value(L"Subtotal", id); }
  // [Batch] BATCH, PRICE, QTY, AMO, POINT.
  std::wstring batch(std::wstring_view key) const { return value(L"Batch", key); }

 private:
  std::wstring separator_codes(std::wstring_view key, SeparatorKeys keys) const;
  // The record separator, from RECORD of the sections `keys` names.
  std::wstring record_sep(SeparatorKeys keys) const;

  State& state_;
  std::filesystem::path path_;
};

// The output name of an identifier's files: the first item of its [File]
// entry, or the identifier followed by "x" when that is empty ("3" gives
// "3x").
std::wstring output_base_name(std::wstring_view file_entry, std::wstring_view id);
// As output_base_name, and a name that ends in "#" gets the terminal's number
// (plain decimal) and another "#": "A#" on terminal 12 is "A#12#", so that
// downloads of several terminals keep apart.
std::wstring output_name(std::wstring_view file_entry, std::wstring_view id, double term_id);

// Whether a name from the settings or the command line (an output name, an
// identifier) names a file directly inside the data folder when the folder
// is put before it and a suffix after it: it holds no folder separator ("/"
// or "\"), no drive or stream colon, no NUL, and is not "." or "..". A name
// that fails would write or delete files elsewhere ("..\ini\file",
// "/etc/x", "C:x").
bool stays_in_folder(std::wstring_view name);

// Stamps of the data folder's names: "yyyymmdd" and "yyyymmdd_hhmmss".
std::wstring date_stamp(const LocalTime& time);
std::wstring date_time_stamp(const LocalTime& time);

// Writes <folder>/<name><yyyymmdd>_<hhmmss>.txt as a new file, durably, and
// never over another: a stamp that is taken (two runs within one second)
// moves on to the next free second. Returns the path written. Throws
// FileError.
std::filesystem::path write_stamped_file(const std::filesystem::path& folder, std::wstring_view name,
                                         LocalTime time, std::string_view bytes);

}  // namespace kyr
