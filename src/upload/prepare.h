// Lookup files into record lines: the preparation of an upload.
//
// Text in, text out, no files and no window: the caller reads the lookup
// files, writes the prepared copies and shows the progress.
//
// A lookup file is a table of text lines whose first field is the key. The
// upload turns each line into a *record line* of the *upload buffer*:
//   the key, trimmed, padded with spaces and cut to 24 characters; byte 01;
//   each further field followed by byte 01 (fields are trimmed later, when
//   the record is packed into bytes).
// Fields are cut at the separator ([File] FIELDS) or, with [File] DATAFIX,
// at fixed widths counted in code-page bytes. The search field ([File]
// PINYIN, counted from 1 after the key) is upper-cased and keeps only digits
// and letters. A line whose key is blank or begins with a control or a
// double-byte character builds no record.
//
// The main file (the first name of DATA) gives the main records, two
// end-of-table records "x" follow, then the secondary files: their key is
// "x", the file's number (1 for the second name) and the line's key, and
// only their second field follows.
//
// Every file is sorted by its record key in code-page byte order, ties by
// the whole line: the order in which the terminal compares its 24-byte
// space-padded keys ("A" before "A1" before "B" before "a"), and the order
// the download's master look-up relies on in the prepared copy.
//
// Two builds: the current one writes a prepared copy ini\ul_<name> of each
// file (header line gone, CR LF line ends, sorted, no empty lines, one more
// CR LF at its end) and builds the buffer from those; the older one reads
// the files as they are and orders every record line of the upload
// together, case-insensitively, as its sorted list did.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kyr {

inline constexpr std::size_t kKeyChars = 24;

// How the lines of a lookup file are cut into records.
struct TableLayout {
  CodePage cp = CodePage::gbk;
  std::wstring separator;            // FIELDS as text; empty: the line is the key
  std::vector<std::size_t> widths;   // DATAFIX in bytes, key first; empty: separator mode
  std::size_t search_field = 0;      // PINYIN; 0: none
};

// A lookup file's bytes as the upload takes them: read as editors save it
// (platform/text_file.h: a byte-order mark, LF or CR line ends) and without
// NUL bytes, in both builds: an export padded with them would put a 00 into
// a record, where the terminal's block reader stops.
std::string lookup_file_bytes(std::string file, CodePage cp);

// One lookup file as read from disk.
struct LookupFile {
  std::wstring name;
  std::string bytes;
};

// Called now and then during long work: `done` of `total` lines. The
// caller shows it and keeps the window alive.
using PrepareProgress = std::function<void(std::size_t done, std::size_t total)>;

// A line that cannot become a record.
class TableError : public std::runtime_error {
 public:
  enum class Kind { no_second_field, blank_line };
  TableError(Kind kind, std::size_t file, std::wstring line, std::size_t line_number = 0);
  Kind kind() const { return kind_; }
  std::size_t file() const { return file_; }  // index into the files given
  const std::wstring& line() const { return line_; }
  std::size_t line_number() const { return line_number_; }  // from 1; 0 when unknown

 private:
  Kind kind_;
  std::size_t file_;
  std::wstring line_;
  std::size_t line_number_;
};

// The key as a record carries it: trimmed, padded and cut to 24 characters.
std::wstring record_key(std::wstring_view text);

// The record line of a main file's line, without CR LF; empty when the line
// builds no record.
std::wstring main_record(std::wstring_view line, const TableLayout& layout);

// The record line of a secondary file's line (file_number 1 for the second
// file); empty when the line is blank. Throws TableError (no_second_field,
// with the line and file 0) for a line without a separator.
std::wstring secondary_record(std::wstring_view line, std::size_t file_number, const TableLayout& layout);

// The end-of-table record: key "x", then `fields` fields "_".
std::wstring end_of_table(std::size_t fields);

// The current build. Step one: the source text trimmed, the header line
// dropped (the text up to the first CR LF in the first 256 characters, else
// just the first character), line ends made CR LF, lone CR and LF removed,
// and every byte 01 turned into a line end.
std::string unsorted_copy(std::string_view source, bool header, CodePage cp);

// What the current build makes of its files: the prepared copy of each, in
// the order given, and the upload buffer (record lines, each with CR LF).
struct Preparation {
  std::vector<std::string> copies;
  std::string buffer;
};

// files[0] is the main file. `header` is START exactly 1. Throws TableError.
Preparation prepare_tables(const std::vector<LookupFile>& files, bool header, const TableLayout& layout,
                           const PrepareProgress& progress);

// The older build's batch merge: consecutive record lines with the same key
// become one, its quantity field (QTY item 2) the sum of the group's, its
// batch field (BATCH item 1) emptied, and the group's batch fields, each
// right-aligned to two characters after one character giving its byte
// length, after 05 05, as long as that list stays under 81 characters.
struct BatchMerge {
  std::size_t batch_field = 0;
  std::size_t quantity_field = 0;
};
std::vector<std::wstring> merge_batches(const std::vector<std::wstring>& sorted_lines, const BatchMerge& merge,
                                        CodePage cp);

// The older build's upload buffer: `header` is START not 0; `merge` when the
// batch flag is on. Throws TableError.
std::string older_upload_buffer(const std::vector<LookupFile>& files, bool header, const TableLayout& layout,
                                const BatchMerge* merge, const PrepareProgress& progress);

}  // namespace kyr
