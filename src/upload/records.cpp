/*
 * Turns the upload buffer's record lines into the byte records that the terminal's UL1 and UL2
 * take, and replays where they land. For each line, the upload splits it at 05 05, builds the
 * body, checks its size against L, then wraps it with upload_record; the list of L values goes to
 * place_records and the record sizes go to block_starts.
 */
#include "upload/records.h"

namespace kyr {

namespace {

constexpr char kFieldEnd = 0x01;
constexpr std::string_view kBatchMark = "\x05\x05";
constexpr char kRecordEnd = '\xFF';
// A record longer than this takes a 128-byte slot on a 128-byte boundary.
constexpr std::size_t kSmallSlotLength = 0x41;

// One count byte followed by the bytes themselves; for a body, that count byte is its L.
void append_counted(std::string& out, std::string_view bytes) {
  out.push_back(static_cast<char>(bytes.size()));
  out.append(bytes);
}

}  // namespace

RecordLine split_batch(std::string_view line) {
  const std::size_t mark = line.find(kBatchMark);
  if (mark == std::string_view::npos) return {line, {}};
  return {line.substr(0, mark), line.substr(mark + kBatchMark.size())};
}

// Example: a 24-byte key, 01, AB, 01, 01 gives the key, 02 A B, 01 20, FF, which is 30 bytes in
// all.
std::string record_body(std::string_view record, std::size_t min_length) {
  std::size_t end = record.find(kFieldEnd);
  std::string body(record.substr(0, end));
  std::size_t last_field = std::string::npos;
  while (end != std::string_view::npos) {
    const std::size_t start = end + 1;
    end = record.find(kFieldEnd, start);
    // The piece after the final 01 is no field.
    if (end == std::string_view::npos) break;
    const std::string_view field = trim_bytes(record.substr(start, end - start));
    last_field = body.size();
    append_counted(body, field.empty() ? std::string_view(" ") : field);
  }
  // A key without fields is never padded. Padding raises the last field's count byte, so the count
  // still covers its bytes.
  if (last_field != std::string::npos && body.size() < min_length) {
    const std::size_t padding = min_length - body.size();
    body.append(padding, ' ');
    body[last_field] = static_cast<char>(static_cast<unsigned char>(body[last_field]) + padding);
  }
  body.push_back(kRecordEnd);
  return body;
}

std::string upload_record(std::string_view body, bool batch_flag, std::string_view batch, CodePage cp) {
  std::string record;
  append_counted(record, body);
  if (batch_flag) {
    std::string slot(batch);
    // The batch is cut by characters rather than bytes, so a double-byte character stays whole.
    if (slot.size() > kMaxBatchChars) slot = encode(decode(batch, cp).substr(0, kMaxBatchChars), cp);
    slot.push_back(kRecordEnd);
    append_counted(record, slot);
  }
  return record;
}

std::vector<std::uint32_t> place_records(const std::vector<std::size_t>& lengths) {
  std::vector<std::uint32_t> offsets;
  offsets.reserve(lengths.size());
  std::uint32_t j = kFirstSlot;
  for (std::size_t length : lengths) {
    // Example: L 0x30 lands at 100000 and moves J to 100040. A following L 0x50 then skips to
    // 100080 and moves J to 100100.
    if (length > kSmallSlotLength && j % 0x80 != 0) j += 0x40;
    offsets.push_back(j);
    j += length <= kSmallSlotLength ? 0x40 : 0x80;
  }
  return offsets;
}

std::vector<std::size_t> block_starts(const std::vector<std::size_t>& record_sizes) {
  std::vector<std::size_t> starts;
  std::size_t block_bytes = 0;
  for (std::size_t i = 0; i < record_sizes.size(); ++i) {
    // The first record always opens a block. A record over kMaxBlockBytes still gets a block of
    // its own. Sizes 4000 and 100 give starts 0 and 1.
    if (starts.empty() || block_bytes + record_sizes[i] > kMaxBlockBytes) {
      starts.push_back(i);
      block_bytes = 0;
    }
    block_bytes += record_sizes[i];
  }
  return starts;
}

}  // namespace kyr
