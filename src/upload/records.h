// The upload's records as the terminal stores them, and where they land.
//
// A record line of the upload buffer (24-character key, 01, each field
// followed by 01, optionally 05 05 and a batch part), in code-page bytes,
// becomes an upload record: L, the key's bytes, each trimmed field counted
// (an empty one as 01 20, so no byte is ever 00), FF; L counts what follows
// it, at most 126. With the batch flag a batch slot follows: length, at most
// 100 characters of the batch part, FF. Records travel in blocks of at most
// 4090 bytes.
//
// The terminal's UL2 writes each record into a 64- or 128-byte slot from
// 100000 on (a record over 65 bytes first moves to a 128-byte boundary) and
// drops what lands at or past the flash limit. place_records() runs the
// same rule on the PC, so that an upload that would not fit is refused
// before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kyr {

inline constexpr std::size_t kMaxRecordLength = 126;  // L
inline constexpr std::size_t kMaxBlockBytes = 4090;
inline constexpr std::size_t kMaxBatchChars = 100;
inline constexpr std::uint32_t kFirstSlot = 0x100000;
inline constexpr std::uint32_t kSmallFlashLimit = 0x300000;
inline constexpr std::uint32_t kLargeFlashLimit = 0x700000;

// One record line cut at its first 05 05: the record part and the batch part.
struct RecordLine {
  std::string_view record;
  std::string_view batch;
};
RecordLine split_batch(std::string_view line);

// The bytes after L: key, counted fields, FF; its size is L. With
// min_length, the last field is padded with spaces until the body holds
// that many bytes before its FF (the older build's last record takes a
// 128-byte slot this way).
std::string record_body(std::string_view record, std::size_t min_length = 0);

// L and the body; with the batch flag, the batch slot after it.
std::string upload_record(std::string_view body, bool batch_flag, std::string_view batch, CodePage cp);

// The flash offset of each record, from L, by UL2's slot rule.
std::vector<std::uint32_t> place_records(const std::vector<std::size_t>& lengths);

// Whole records into blocks of at most kMaxBlockBytes: the index of the
// first record of each block.
std::vector<std::size_t> block_starts(const std::vector<std::size_t>& record_sizes);

}  // namespace kyr
