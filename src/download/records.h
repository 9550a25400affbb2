// The download's record stream, split into one text per output file.
//
// The terminal sends its records one after the other, each ended by byte 02:
// the file identifier, byte 03, the fields separated by 03, then one trailer
// character. A record whose first field is empty or "." was deleted on the
// terminal. From the first byte 06 on, a record carries extra parts (a
// counter, a date, a time) that only a column map uses.
//
// Pure functions: text in, texts out. Nothing here touches a file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {

// A download stores at most this many output files.
inline constexpr std::size_t kMaxDownloadFiles = 30;

struct StreamLayout {
  std::wstring field_sep;   // replaces every 03 inside a record
  std::wstring record_sep;  // follows every stored record
  // Whether the identifier's [File] entry holds a column map (a ","): a
  // file without one loses the extra parts and the two separators' worth of
  // characters before them. Asked once per file; unset means no file has one.
  std::function<bool(std::wstring_view id)> has_column_map;
};

struct ReceivedFile {
  std::wstring id;          // as received: "1" and "01" are two files
  std::wstring text;        // the stored records, each followed by record_sep
  std::size_t records = 0;  // how many records the text holds
};

struct ReceivedRecords {
  std::vector<ReceivedFile> files;  // in order of first appearance, at most 30
  // Identifiers that could not be stored: past the 30th distinct one, or not
  // a plain decimal number although their number value is above 0 ("1/../x",
  // "1e3", " 7"); each named once, in order of first appearance. Their
  // records are kept out of every file. Only a record that would have been
  // stored names its identifier: deleted ones lose nothing.
  std::vector<std::wstring> beyond_limit;
  std::vector<std::wstring> not_numbers;
  // Records that fit no file although nobody deleted them: no 03 after an
  // identifier, an identifier whose number value is not above 0 ("A", "0",
  // "-1"), or nothing left once the trailer is gone. Each is the piece as
  // received (without its 02), a view into the received text, in order.
  std::vector<std::wstring_view> unfiled;
};

// Splits the received text (the replies joined, their 01 bytes removed) into
// the files. Text after the last 02 is no record, nor is an empty piece;
// deleted records are dropped.
ReceivedRecords split_records(std::wstring_view received, const StreamLayout& layout);

// The unfiled records as their file keeps them: one a line, as the terminal
// sent them, each followed by CR LF. `records` are views into `received`;
// `removed_01s` are the places (ascending, in the received text) where a
// record's own 01 was taken out, and each goes back.
std::wstring unfiled_text(std::wstring_view received, const std::vector<std::wstring_view>& records,
                          const std::vector<std::size_t>& removed_01s);

// The subtotal rule of [Subtotal] <id> applied to a file's text: records
// ordered case-insensitively, consecutive records with the same first field
// merged, the columns whose number (from 1) occurs as text inside the rule
// summed ("12" sums columns 1, 2 and 12), the others taken from the first
// record; no record_sep after the last record. An empty (trimmed) rule
// leaves the text as it is. Empty records (the piece after the final
// record_sep among them) are no records; a record with an empty first field
// is merged with its like, never lost. Only records next to each other in
// the order merge, and their first fields compare case-sensitively, so "a"
// and "A" records that sort into each other stay apart.
std::wstring apply_subtotal(std::wstring_view text, std::wstring_view rule, std::wstring_view field_sep,
                            std::wstring_view record_sep);

}  // namespace kyr
