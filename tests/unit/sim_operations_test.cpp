// The PC's dialogues for the operations, line for line as the program sends
// them, against the terminal model: what the model stores and serves is
// what the end-to-end tests assert, so it has to follow the PC's own
// definitions exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/model/terminal.h"
#include "support/talk.h"

namespace {

using kyrsim::Options;
using kyrsim::Terminal;

using kyrsim::testing::talk;

// Same as a raw send: the bytes skip line splitting, and all output pieces are joined.
std::string send_raw(Terminal& terminal, const std::string& bytes) {
  terminal.receive(bytes, terminal.speed());
  std::string answer;
  for (const std::string& piece : terminal.take_output()) answer += piece;
  return answer;
}

// The model's flash maps 4096-aligned page addresses to page contents. For example, 0x100080 is
// found on page 0x100000 at offset 0x80. A byte on a page never written reads as 0xFF.
std::string flash_bytes(const Terminal& terminal, std::uint32_t address, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t at = address + static_cast<std::uint32_t>(i);
    const auto page = terminal.flash().find(at - at % 4096);
    bytes.push_back(page == terminal.flash().end() ? '\xFF' : page->second[at % 4096]);
  }
  return bytes;
}

// An upload record: L, the 24-byte key, each field counted, FF.
std::string upload_record(const std::string& key, const std::vector<std::string>& fields) {
  // The key is padded with spaces to 24 bytes and each field is preceded by its length byte. For
  // "A1" with {"apple", " "} the body is 24 + 6 + 2 + 1 = 33 bytes, so L is 33.
  std::string body = key + std::string(24 - key.size(), ' ');
  for (const std::string& field : fields) body += static_cast<char>(field.size()) + field;
  body += '\xFF';
  return static_cast<char>(body.size()) + body;
}

// flash_type 8 selects the 700000 write limit and any other value 300000. batch adds UL2's second
// part.
struct UploadCase {
  const char* name;
  int flash_type;
  bool batch;
};

class Upload : public testing::TestWithParam<UploadCase> {
 protected:
  // Stage 3 of the upload, as sent.
  void define_words() {
    // Expects four "%": from "HEX ECHO", UL1's closing line, UL2's closing line and the line
    // setting J to 100000. The lines that continue a definition answer nothing.
    const UploadCase& c = GetParam();
    std::vector<std::string> lines = {
        "HEX ECHO",
        ": UL1 FBUFFF FBUF FFF ECHO FOR KEY DUP IF OVER C! ",
        "1 + ELSE R> PRESET ECHO EXIT THEN NEXT PRESET ECHO ; ECHO",
        ": UL2 FBUF I! BEGIN I@ DUP C@ DUP 41 SWAP < ",
        "IF J@ 80 MOD IF 40 J +! THEN THEN ",
        std::string("DUPDUP 1+ I +! ROT 1+ SWAP J@ DUP ") + (c.flash_type == 8 ? "700000" : "300000") +
            " < IF >FLASH ELSE DROP THEN "};
    // After each record UL2 reads a counted batch part. A count below 2 is dropped, otherwise the
    // part is written at J + 100002.
    if (c.batch) {
      lines.push_back("I@ DUP C@ DUP 1+ I +! SWAP 1+ SWAP DUP 2 < ");
      lines.push_back("IF 2DROP ELSE 100002 J@ + >FLASH THEN ");
    }
    lines.push_back("42 < IF 40 ELSE 80 THEN J +! FE8 I@ FBUF - < ");
    lines.push_back("FE I@ C@ < OR IF ECHO EXIT THEN AGAIN ; ECHO");
    // Records start at 0x100000.
    lines.push_back("FXD02 100000 J! ECHO");
    EXPECT_EQ(talk(terminal_, lines), "%%%%");
  }
  // One flush of stage 4: each wait's "%" in its place.
  void flush(const std::string& block) {
    // UL1 acknowledges its start. The raw block plus a terminating zero gets "%", then ECHO, then
    // UL2 files the records.
    EXPECT_EQ(talk(terminal_, {"UL1"}), "%");
    EXPECT_EQ(send_raw(terminal_, block + std::string(1, '\0')), "%");
    EXPECT_EQ(talk(terminal_, {"ECHO"}), "%");
    EXPECT_EQ(talk(terminal_, {"UL2"}), "%");
  }
  std::string with_slot(const std::string& record, const std::string& batch) const {
    // In batch mode each record is followed by a count (batch length + 1), the batch text and FF.
    // An empty batch gives count 1, which UL2 drops.
    if (!GetParam().batch) return record;
    return record + static_cast<char>(batch.size() + 1) + batch + '\xFF';
  }

  // The flash type is taken from the test parameter while the fixture is being built.
  Terminal terminal_{[] {
    Options options;
    options.flash_type = GetParam().flash_type;
    return options;
  }()};
};

TEST_P(Upload, RecordsLandInSlotsFromTheLookupArea) {
  define_words();
  const std::string short1 = upload_record("A1", {"apple", " "});
  const std::string long1 = upload_record("B2", {std::string(50, 'x')});
  const std::string short2 = upload_record("C3", {"cherry"});
  // short1's body is 33 (0x21) bytes. long1's body is 24 + 51 + 1 = 76 (0x4C) bytes, which pushes
  // it to the next 128-byte boundary. J persists between flushes, so short3 follows short2 at
  // 0x100140.
  flush(with_slot(short1, "") + with_slot(long1, "lot7") + with_slot(short2, ""));
  // A second block goes on where the first ended.
  const std::string short3 = upload_record("x", {});
  flush(with_slot(short3, ""));

  // substr(1) because the leading length byte L is never written to flash.
  EXPECT_EQ(flash_bytes(terminal_, 0x100000, short1.size() - 1), short1.substr(1));
  // The long record skips to the next 128-byte boundary.
  EXPECT_EQ(flash_bytes(terminal_, 0x100080, long1.size() - 1), long1.substr(1));
  EXPECT_EQ(flash_bytes(terminal_, 0x100100, short2.size() - 1), short2.substr(1));
  EXPECT_EQ(flash_bytes(terminal_, 0x100140, short3.size() - 1), short3.substr(1));
  // The slot skipped before long1 stays unwritten.
  EXPECT_EQ(flash_bytes(terminal_, 0x100040, 1), "\xFF");
  if (GetParam().batch) {
    EXPECT_EQ(flash_bytes(terminal_, 0x100080 + 0x100002, 5), "lot7\xFF");
    EXPECT_EQ(flash_bytes(terminal_, 0x100000 + 0x100002, 1), "\xFF") << "an empty batch part writes nothing";
  }
}

TEST_P(Upload, NothingIsWrittenFromTheFlashLimitOn) {
  define_words();
  const std::uint32_t limit = GetParam().flash_type == 8 ? 0x700000 : 0x300000;
  // J is set 0x40 below the limit. LAST fills that last slot, and OVER would start exactly at the
  // limit, where nothing is written.
  EXPECT_EQ(talk(terminal_, {"HEX " + std::string(GetParam().flash_type == 8 ? "6FFFC0" : "2FFFC0") + " J! ECHO"}),
            "%");
  const std::string last = upload_record("LAST", {"1"});
  const std::string over = upload_record("OVER", {"2"});
  flush(with_slot(last, "") + with_slot(over, ""));
  EXPECT_EQ(flash_bytes(terminal_, limit - 0x40, last.size() - 1), last.substr(1));
  // The limit is page-aligned, so no page at that address means nothing was written at or past it.
  EXPECT_EQ(terminal_.flash().count(limit), 0u);
}

INSTANTIATE_TEST_SUITE_P(FlashTypes, Upload,
                         testing::Values(UploadCase{"Small", 0, false}, UploadCase{"Large", 8, false},
                                         UploadCase{"SmallWithBatch", 0, true}),
                         [](const testing::TestParamInfo<UploadCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Each record is ended by 02 and each block by 01, with at most 31 records per block. Store 1
// holds 40 records: block 2 carries records 31 to 39, each "1\x03" + two digits + "\x03x\x02" = 7
// bytes, plus 01, giving 64. Block 3 is empty.
TEST(Download, BlocksOf31RecordsEndedBy01FromEachStore) {
  Terminal terminal;
  for (int i = 0; i < 40; ++i) terminal.add_record("1\x03" + std::to_string(i) + "\x03x");
  terminal.add_plus_record("2\x03p\x03x");
  std::string expected_first;
  for (int i = 0; i < 31; ++i) expected_first += "1\x03" + std::to_string(i) + "\x03x\x02";
  EXPECT_EQ(talk(terminal, {"HEX ECHO"}), "%");
  EXPECT_EQ(talk(terminal, {"1 >DATA"}), expected_first + "\x01");
  EXPECT_EQ(talk(terminal, {"2 >DATA"}).size(), 9 * 7 + 1u);
  EXPECT_EQ(talk(terminal, {"3 >DATA"}), "\x01");
  EXPECT_EQ(talk(terminal, {"1 >DATA+"}), "2\x03p\x03x\x02\x01");
  // After this line both stores serve only the 01 terminator.
  EXPECT_EQ(talk(terminal, {"FXTOT 0 WW+ ! ECHO", "1 >DATA", "1 >DATA+"}), "%\x01\x01");
}

TEST(SystemUpdate, FormLinesAreStoredByThePcsOwnWordAndFiledByFrmPlus) {
  Terminal terminal;
  // The start-up's number replies leave the terminal in hexadecimal.
  EXPECT_EQ(talk(terminal, {"HEX ECHO", ": F>> FBUF 40 FF FILL 7F PARSE FBUF PACK$ ",
                            "DUP C@ +=4 DUP >R I@ >FLASH R> I +! ; ECHO", "HEX FXSYS ECHO",
                            "4000 I! 3000 J! 4000 K! ECHO", "F>> FINIT 1 FTYPE! THZK16\x7F ECHO",
                            "F>>  DTX\x7F ECHO", "F>> FRM \x7F ECHO", "F>0 1 FRM+ ECHO",
                            "F>> \xB2\xE2 : !1 3 TROW ;\x7F ECHO", "F>0 C FRM+ ECHO", "TMSGCLS TOK ECHO"}),
            "%%%%%%%%%%%");
  ASSERT_EQ(terminal.forms().size(), 2u);
  EXPECT_EQ(terminal.forms()[0].first, 1);
  EXPECT_EQ(terminal.forms()[0].second, (std::vector<std::string>{"FINIT 1 FTYPE! THZK16", " DTX", "FRM "}));
  // "F>0 C" files under C, which is 12 in hexadecimal.
  EXPECT_EQ(terminal.forms()[1].first, 12);
  EXPECT_EQ(terminal.forms()[1].second, std::vector<std::string>{"\xB2\xE2 : !1 3 TROW ;"});
  EXPECT_EQ(flash_bytes(terminal, 0x4000, 6), "\x15" "FINIT");
  const std::string dump = terminal.dump();
  EXPECT_NE(dump.find("form.1=FINIT 1 FTYPE! THZK16\nform.1= DTX\nform.1=FRM \nform.C=\xB2\xE2 : !1 3 TROW ;\n"),
            std::string::npos);
}

TEST(SystemUpdate, SettingsMessagesAndTheBlockWrite) {
  Terminal terminal;
  EXPECT_EQ(talk(terminal, {"HEX FXSYS ECHO", "FBUF20 1 0 W>F ECHO", "352 C W>F ECHO", "07EE07DF E W>F ECHO",
                            "1E MSG> \xC9\xA8\xC2\xEB` ECHO", "3F MSG> x` ECHO", "0 4K>FLASH ECHO"}),
            "%%%%%%%");
  EXPECT_EQ(terminal.settings(), (std::map<std::int64_t, std::int64_t>{{0, 1}, {0xC, 0x352}, {0xE, 0x7EE07DF}}));
  EXPECT_EQ(terminal.messages(), (std::map<std::int64_t, std::string>{{0x1E, "\xC9\xA8\xC2\xEB"}, {0x3F, "x"}}));
  // Slot 0 holds 1 as a little-endian cell, followed by spaces.
  EXPECT_EQ(flash_bytes(terminal, 0, 8), std::string("\x01\x00\x00\x00    ", 8));
  // Slot E sits at 0xE * 4 = 0x38, and 7EE07DF is stored low byte first.
  EXPECT_EQ(flash_bytes(terminal, 0x38, 4), "\xDF\x07\xEE\x07");
  // Messages take 0x20 bytes each from 0x100: 0x1E * 0x20 + 0x100 = 0x4C0. The backtick ends the
  // text, and it is not stored.
  EXPECT_EQ(flash_bytes(terminal, 0x100 + 0x1E * 0x20, 5), "\xC9\xA8\xC2\xEB ");
  const std::string dump = terminal.dump();
  EXPECT_NE(dump.find("setting.0=1\nsetting.C=352\nsetting.E=7EE07DF\nmessage.1E=\xC9\xA8\xC2\xEB\nmessage.3F=x\n"),
            std::string::npos);
}

TEST(SystemUpdate, NetworkAndUserBlocks) {
  Terminal terminal;
  EXPECT_EQ(talk(terminal, {"HEX FXSYS ECHO", "FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO", "FI> MYNET` ECHO",
                            "FBUF 24 + I! ECHO", "FI> secret` ECHO", "0A01A8C0 FBUF 44 + ! ECHO",
                            "1F401F41 FBUF 60 + ! ECHO", "1000 DUP FX4K 4K>FLASH ECHO"}),
            "%%%%%%%%");
  // The network block written at page 0x1000 holds 645C, then MYNET from offset 4, the key from
  // 0x24, the IP cell at 0x44 and the port cell at 0x60.
  EXPECT_EQ(flash_bytes(terminal, 0x1000, 10), std::string("\x5C\x64\x00\x00MYNET\x00", 10));
  EXPECT_EQ(flash_bytes(terminal, 0x1024, 7), std::string("secret\x00", 7));
  EXPECT_EQ(flash_bytes(terminal, 0x1044, 4), "\xC0\xA8\x01\x0A");
  // 1F401F41 is stored low byte first, and the byte after the cell stays FF.
  EXPECT_EQ(flash_bytes(terminal, 0x1060, 5), "\x41\x1F\x40\x1F\xFF");

  EXPECT_EQ(talk(terminal, {": ##PWR I@ DUP ROT SWAP ! CELL+ DUP ROT SWAP ! CELL+ ",
                            "DUP ROT SWAP ! CELL+ DUP ROT SWAP ! CELL+ I! ; ECHO", "FBUFFF ECHO",
                            "00050006 0 4D2 1 ##PWR ECHO", "00000000 0 0 2 ##PWR ECHO", "2000 4K>FLASH ECHO"}),
            "%%%%%");
  // ##PWR stores the top of the stack first. "00050006 0 4D2 1" becomes 1, 4D2, 0, 00050006 as
  // little-endian cells, and the second user starts 16 bytes later.
  EXPECT_EQ(flash_bytes(terminal, 0x2000, 20),
            std::string("\x01\x00\x00\x00\xD2\x04\x00\x00\x00\x00\x00\x00\x06\x00\x05\x00\x02\x00\x00\x00", 20));
  // Only two users were stored, so the third slot stays unwritten.
  EXPECT_EQ(flash_bytes(terminal, 0x2020, 1), "\xFF");
}

}  // namespace
