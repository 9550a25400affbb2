// Column mapping of a downloaded file, the master look-up, fixed widths.
//
// A file's [File] entry is a comma list: the output name, then pairs of a
// column code and a column title ("stock,1,Code,101,Name,3,Qty,993,Time").
// Each record is rebuilt column by column: codes 1..100 pick a field of the
// record (one column optionally rounded), 101..300 a field of the master
// line with the record's key, 991 (and any other code) the terminal number,
// 992 the record's counter (hexadecimal) in decimal, 993 its date and time.
// Every output line, the title line too, ends with field_sep before
// record_sep. The fixed-width form then cuts or pads every field to its width.
//
// A record is its fields separated by field_sep, then, each after a byte 06,
// its extra parts: 1 the counter, 2 the date, 3 the time. The fields end at
// the first 06, so the extra parts never stick to the last field (nor to the
// key of a record that has a single field).
//
// Pure functions: text in, text out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kyr {

// The master (lookup) text, the prepared copy of the upload's main file:
// lines separated by CR LF, each a key and fields separated by field_sep.
// Indexed once per download, so that every key is found whatever the lines'
// order; of duplicate keys the first line wins. Keys compare trimmed of
// spaces, case-sensitive.
class MasterIndex {
 public:
  MasterIndex() = default;
  MasterIndex(std::wstring text, std::wstring field_sep);

  // Field n (1 = the first after the key) of the line whose key equals the
  // trimmed key; empty when there is no such line or field. A view into the
  // index's own text: a look-up per record copies nothing.
  std::wstring_view field(std::wstring_view key, std::size_t n) const;

  // Starts loading what the look-ups of these keys will read, all at once
  // (call it a little ahead of the look-ups): looking up the records of a
  // large download one after the other would wait for memory twice a
  // record, for the slot and for the line.
  void prefetch(std::span<const std::wstring_view> keys) const;

 private:
  // Open addressing, linear probing, small slots: a look-up of a large
  // master reads the slot and the line itself and nothing else (a node-based
  // map chases more pointers). The slot holds where the line's trimmed key
  // lies, so that a look-up compares it without scanning the line first.
  // Offsets, not views, so that a copy stands on its own text.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t key_length = 0;
    std::size_t key_start = std::wstring_view::npos;  // npos: a free slot
  };
  std::wstring_view key_at(const Slot& slot) const;
  std::wstring_view key_of(std::wstring_view line) const;  // trimmed
  // Where the line of the key goes on after the key; npos when none has it.
  std::size_t find(std::wstring_view trimmed_key) const;

  std::wstring text_;
  std::wstring field_sep_;
  std::vector<Slot> slots_;  // a power of two, at most half in use
};

struct ColumnSettings {
  bool title_line = true;      // [File] START other than "0"
  long point_col = 0;          // [Batch] POINT item 0: the 0-based field rounded
  long point_dec = 0;          // [Batch] POINT item 1: its decimals
  double term_id = 0;          // the terminal's number
  std::wstring field_sep;
  std::wstring record_sep;
  const MasterIndex* master = nullptr;
  // Called for every record mapped (its index from 0), to show progress.
  std::function<void(std::size_t index)> progress;
};

// The column-mapped text of one file. An entry without a column map (no ",":
// a name only, or an empty entry) leaves the text as it is. Records are never
// mapped away: only pieces that are empty or hold nothing but CR and LF are
// skipped.
//
// A code is the number value of its item; one that is not a whole number is
// an unknown code (the terminal number). A field past the record's last, a
// master key or field that does not exist, give an empty value. The rounded
// column (point_col, from 0, when above 1) reads the field's number value
// and rounds it, half to even, to point_dec decimals (0..15) as the number
// reads in decimal: 2.25 to 1 decimal is 2.2, 1.015 to 2 decimals 1.02.
std::wstring map_columns(std::wstring_view text, std::wstring_view file_entry, const ColumnSettings& settings);

// The fixed-width form of a mapped text: field m padded (on the right, or on
// the left with fix_right) and cut to the width of item m of fix_spec; a
// width of 0 (missing, empty, not a number, negative) drops the field; a
// width with a fraction rounds half to even. Fields are joined without a
// separator; the empty field after a line's last field_sep takes a width
// too. An empty fix_spec leaves the text as it is. Empty pieces, and pieces
// of CR and LF only, are skipped.
std::wstring fixed_width(std::wstring_view mapped, std::wstring_view fix_spec, bool fix_right,
                         std::wstring_view field_sep, std::wstring_view record_sep);

struct FixedWidths {
  std::wstring_view spec;  // the widths, comma-separated; empty: no fixed form
  bool right = false;      // pad on the left
};

// A file ready for the disk, in the code page: the mapped text (the backup)
// and, with widths, its fixed-width form; the same texts as map_columns and
// fixed_width give, encoded (but that a value holding the record separator,
// such as a master field, stays inside its record's line). Built record by record, so that no wide copy of
// a whole large file is ever made: the memory a download touches is the
// bytes it writes.
struct EncodedFile {
  std::string mapped;
  std::string fixed;
  bool has_fixed = false;
  // What the data file holds.
  const std::string& file() const { return has_fixed ? fixed : mapped; }
};
EncodedFile encode_file(std::wstring_view text, std::wstring_view file_entry, const ColumnSettings& settings,
                        const FixedWidths& widths, CodePage cp);

// Code 993: the date from 8 hexadecimal digits (yyyy mm dd, left-padded with
// "0", the last 8 kept) and the time from 6 (hh mm ss), each group read as a
// hexadecimal number, as "yyyy/M/d H:mm:ss" ("7E8030F", "090507" give
// "2024/3/15 9:05:07"); empty when a digit is no hexadecimal digit or the
// numbers form no date of the calendar (years 1..9999) or time of the day.
std::wstring date_time_text(std::wstring_view date_digits, std::wstring_view time_digits);

}  // namespace kyr
