#include "sim/model/words.h"

namespace kyrsim {

namespace {

// Records in one block of the download; a block with fewer ends its phase.
constexpr std::size_t kRecordsPerBlock = 31;

// Block n (from 1) of a store: each record followed by 02, the block by 01.
std::string block(const std::vector<std::string>& store, Cell n) {
  std::string reply;
  if (n >= 1) {
    const auto first = static_cast<std::size_t>(n - 1) * kRecordsPerBlock;
    for (std::size_t i = first; i < store.size() && i < first + kRecordsPerBlock; ++i) {
      reply.append(store[i]).push_back('\x02');
    }
  }
  reply.push_back('\x01');
  return reply;
}

}  // namespace

void define_record_words(Machine& m) {
  m.define("WW", [](Machine& t) { t.push(kDataAreaAddress); });
  m.define("WW+", [](Machine& t) { t.push(kRecordCountAddress); });
  m.define("FXTOT", [](Machine& t) {
    t.device().records.clear();
    t.device().plus_records.clear();
  });
  // Erases the data area; the record count that FXTOT reset is what decides
  // what the terminal serves.
  m.define("FXD12", [](Machine&) {});
  m.define(">DATA", [](Machine& t) { t.send(block(t.device().records, t.pop())); });
  m.define(">DATA+", [](Machine& t) { t.send(block(t.device().plus_records, t.pop())); });
}

}  // namespace kyrsim
