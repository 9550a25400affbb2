/*
 * Unit tests for the upload path, in two layers. The pure helpers are checked with small byte
 * examples: record_body, upload_record, split_batch, place_records and block_starts. The rest
 * drives the whole upload, through the ul button, a command word or ul_Click, against a simulated
 * terminal, and reads back its transcript, its blocks and its flash image. The fixture writes
 * ini/file.ini and the data files into a temporary folder before each run. Outcomes are checked
 * through msg.txt, the last message box, the status label and progress bar, and hook starts.
 */
#include "upload/upload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/replies.h"
#include "shell/operations.h"
#include "support/fakes.h"
#include "upload/prepare.h"
#include "upload/records.h"

namespace kyr::testing {
namespace {

using Lines = std::vector<std::string>;

// ---- records, blocks and slots -------------------------------------------

struct BodyCase {
  // Shown as the instantiated test's name suffix.
  std::string name;
  // Key padded to 24 bytes, then each field preceded by a 01 byte, as record lines reach
  // record_body.
  std::string record_line;
  // Passing 0 leaves the body unpadded. A larger value pads the last field with spaces until the
  // body, without its FF, is this long.
  std::size_t min_length;
  std::string expected;
};

class RecordBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(RecordBody, KeyThenCountedTrimmedFieldsThenFF) {
  // In Fields, " ab " is trimmed to "ab" and counted 02, and "c" is counted 01. In
  // PaddedLastField, 24 key bytes plus the counted "ab" make 27, so three spaces raise the count
  // to 5 and the body to 30 before FF.
  EXPECT_EQ(record_body(GetParam().record_line, GetParam().min_length), GetParam().expected);
}

// A 24-byte key, the fixed key width every record body starts with.
const std::string kKeyA = "A" + std::string(23, ' ');

INSTANTIATE_TEST_SUITE_P(
    Upload, RecordBody,
    ::testing::Values(BodyCase{"Fields", kKeyA + "\x01 ab \x01" "c\x01", 0, kKeyA + "\x02" "ab\x01" "c\xFF"},
                      BodyCase{"EmptyFieldIsOneSpace", kKeyA + "\x01  \x01", 0, kKeyA + "\x01 \xFF"},
                      BodyCase{"NoFields", kKeyA + "\x01", 0, kKeyA + "\xFF"},
                      // The older build's last record: padded into a 128-byte slot.
                      BodyCase{"PaddedLastField", kKeyA + "\x01" "ab\x01", 30,
                               kKeyA + "\x05" "ab   \xFF"}),
    [](const auto& p) { return p.param.name; });

TEST(UploadRecord, BatchSlotOnlyWithTheFlag) {
  // The prefix is the body's length, 2 for "K\xFF". Without the flag the batch text is ignored
  // entirely.
  EXPECT_EQ(upload_record("K\xFF", false, "b1", CodePage::gbk), "\x02K\xFF");
  // With the flag, an empty batch still gets a slot: count 1, which covers just its FF.
  EXPECT_EQ(upload_record("K\xFF", true, "", CodePage::gbk), "\x02K\xFF\x01\xFF");
  // The batch count is its length plus the FF, so "b1" gives 03.
  EXPECT_EQ(upload_record("K\xFF", true, "b1", CodePage::gbk), "\x02K\xFF\x03" "b1\xFF");
  // Batch text is cut to 100 bytes, so the count is 0x65 (101), not 121.
  EXPECT_EQ(upload_record("K\xFF", true, std::string(120, 'b'), CodePage::gbk),
            "\x02K\xFF\x65" + std::string(100, 'b') + "\xFF");
}

TEST(SplitBatch, AtTheFirstPairOf05) {
  // Only the first 05 05 pair splits. Any later pair stays inside the batch text, as the next line
  // shows.
  EXPECT_EQ(split_batch("rec\x05\x05" "b\x05\x05" "c").record, "rec");
  EXPECT_EQ(split_batch("rec\x05\x05" "b\x05\x05" "c").batch, "b\x05\x05" "c");
  // A single 05 is no separator, so the batch part is empty.
  EXPECT_EQ(split_batch("rec\x05" "x").batch, "");
}

// A 64-byte slot up to L = 65; a longer record moves to the next 128-byte
// boundary first.
TEST(PlaceRecords, SlotsOf64And128FromTheLookupArea) {
  // Traced: 26 at 0x100000 and 65 at 0x100040 take 64 each. 66 starts on a 128 boundary at
  // 0x100080 and takes 128. 126 takes 0x100100 to 0x100180. 30 sits at 0x100180. The next 66 would
  // start at 0x1001C0, so it moves to 0x100200. The final 30 lands at 0x100280.
  const std::vector<std::uint32_t> expected = {0x100000, 0x100040, 0x100080, 0x100100, 0x100180, 0x100200, 0x100280};
  EXPECT_EQ(place_records({26, 65, 66, 126, 30, 66, 30}), expected);
}

TEST(BlockStarts, WholeRecordsUpTo4090Bytes) {
  // Each value is a record's length, and the result is the index of each block's first record.
  // 4090 fills a block exactly, so the second record opens another.
  EXPECT_EQ(block_starts({4090, 1}), (std::vector<std::size_t>{0, 1}));
  // 2045 + 2045 is exactly 4090, so the first two records share block 0.
  EXPECT_EQ(block_starts({2045, 2045, 1}), (std::vector<std::size_t>{0, 2}));
  // 2045 + 2046 = 4091 is one byte over, so the second record starts block 1.
  EXPECT_EQ(block_starts({2045, 2046}), (std::vector<std::size_t>{0, 1}));
  // No records give no blocks, not a single empty one.
  EXPECT_EQ(block_starts({}), (std::vector<std::size_t>{}));
}

// ---- the driver against the terminal model ---------------------------------

// The flash image read back: the bytes from `at`, erased bytes FF.
std::string flash_bytes(const kyrsim::Terminal& terminal, std::uint32_t at, std::size_t count) {
  // The flash model stores only written 4096-byte pages keyed by their aligned address. A missing
  // page reads as erased FF, matching real erased flash.
  std::string out;
  for (std::uint32_t a = at; a < at + count; ++a) {
    const auto page = terminal.flash().find(a & ~0xFFFu);
    out += page == terminal.flash().end() ? '\xFF' : page->second[a & 0xFFF];
  }
  return out;
}

// The records UL2 wrote, walked slot by slot as the terminal reads them: a
// record lies at the slot, or on the next 128-byte boundary when the slot
// was skipped (left erased); it runs to its FF.
struct FlashRecord {
  // Absolute flash address where the body was found.
  std::uint32_t at;
  std::string body;  // key..FF: L bytes
};
std::vector<FlashRecord> flash_records(const kyrsim::Terminal& terminal, std::size_t count) {
  // Mirrors UL2's placement rather than calling place_records, so the flash contents are checked
  // independently of the helper.
  std::vector<FlashRecord> records;
  std::uint32_t j = kFirstSlot;
  for (std::size_t i = 0; i < count; ++i) {
    // An FF at a slot that is not 128-aligned means UL2 skipped that half-slot for a long record.
    // The walk then moves to the 128 boundary.
    if (j % 0x80 != 0 && flash_bytes(terminal, j, 1) == "\xFF") j += 0x40;
    const std::string slot = flash_bytes(terminal, j, 0x80);
    // The body includes its terminating FF, so its size is the record's L.
    records.push_back({j, slot.substr(0, slot.find('\xFF') + 1)});
    // Same rule as place_records: L up to 0x41 (65) advances one 64-byte slot, longer records
    // advance 128.
    j += records.back().body.size() <= 0x41 ? 0x40 : 0x80;
  }
  return records;
}

class UploadTest : public ProgramFixture {
 protected:
  // The terminal model's flash type and the state's flash_id are set alike, so the program's size
  // limit matches the simulated flash.
  explicit UploadTest(int flash_type = 0) : ProgramFixture(kyrsim::Options{.flash_type = flash_type}) {
    // Port 2 is opened and the link is marked up so the upload reaches the terminal without a
    // connect step.
    port.set_port_number(2);
    port.open();
    state.form.link_up = true;
    state.link.flash_id = flash_type;
  }

  void settings(const std::wstring& file_section, const std::wstring& batch_section = L"") {
    // The [Batch] section always follows [File], even when empty, so tests that pass no batch
    // settings still get both sections.
    dir.write("ini/file.ini", L"[File]\r\n" + file_section + L"[Batch]\r\n" + batch_section);
  }

  // The upload through the frame: started by the ul button, or with a
  // command line by its word.
  std::optional<ExitStatus> upload() {
    // With no command line the run behaves as a button press, which reports by message box. With
    // one it reports through msg.txt.
    const Start start = state.command_line.empty() ? Start::button : Start::command_word;
    return run([&] { run_operation(state, *operation_for(Button::ul), start); });
  }

  // Everything of the upload reached the terminal, none of it did.
  bool nothing_sent() const { return terminal.transcript().empty() && terminal.blocks().empty(); }
  // Empty when no box appeared, so success or failure is told by the text alone.
  std::wstring error_box() const { return window.boxes.empty() ? L"" : window.boxes.back().text; }
};

// Expected opening lines of the definition dialogue, compared verbatim with the transcript. The
// line at index 5 is the flash-size limit chosen per build and flash type.
const Lines kDefinitionsStart = {
    "HEX ECHO",
    ": UL1 FBUFFF FBUF FFF ECHO FOR KEY DUP IF OVER C! ",
    "1 + ELSE R> PRESET ECHO EXIT THEN NEXT PRESET ECHO ; ECHO",
    ": UL2 FBUF I! BEGIN I@ DUP C@ DUP 41 SWAP < ",
    "IF J@ 80 MOD IF 40 J +! THEN THEN "};
// The 700000 limit goes with flash type 8. The other type, and the older build, get the 300000
// line.
const std::string kLimitLine700 = "DUPDUP 1+ I +! ROT 1+ SWAP J@ DUP 700000 < IF >FLASH ELSE DROP THEN ";
const std::string kLimitLine300 = "DUPDUP 1+ I +! ROT 1+ SWAP J@ DUP 300000 < IF >FLASH ELSE DROP THEN ";
// Lines sent only when a BATCH setting is present. They store each record's batch part at J +
// 100002.
const Lines kBatchLines = {"I@ DUP C@ DUP 1+ I +! SWAP 1+ SWAP DUP 2 < ", "IF 2DROP ELSE 100002 J@ + >FLASH THEN "};
// The closing lines end the definitions and set J to 100000, the first slot.
const Lines kDefinitionsEnd = {"42 < IF 40 ELSE 80 THEN J +! FE8 I@ FBUF - < ",
                               "FE I@ C@ < OR IF ECHO EXIT THEN AGAIN ; ECHO", "FXD02 100000 J! ECHO", "ECHO"};

struct DialogueCase {
  std::string name;
  int flash_type;
  bool batch;
};

class UploadDialogue : public UploadTest, public ::testing::WithParamInterface<DialogueCase> {
 protected:
  // GetParam is usable in the constructor because the parameter is bound before the fixture is
  // built.
  UploadDialogue() : UploadTest(GetParam().flash_type) {}
};

// Several blocks of a table: the definitions exactly, then each block
// through UL1 and UL2; the flash holds every record in order at its slot.
TEST_P(UploadDialogue, EveryRecordLandsInItsSlot) {
  // The header line is skipped by START=1 and never becomes a record.
  std::wstring table = L"CODE,NAME,PRICE\r\n";
  // Written in descending key order, so finding ascending keys in flash shows the upload sorts by
  // key.
  for (int i = 299; i >= 0; --i) {
    // Every fifth record is long enough for a 128-byte slot.
    const std::wstring name = i % 5 == 0 ? std::wstring(50, L'N') : L"n" + std::to_wstring(i);
    // The trailing comma gives an empty third field, which becomes a single counted space.
    table += L"K" + std::to_wstring(1000 + i) + L", " + name + L" ,\r\n";
  }
  dir.write("ini/goods.txt", table);
  dir.write("ini/units.txt", L"U,N\r\n5,BOX\r\n");
  // units.txt adds one secondary record, so 300 goods lines give 303 records with the two the
  // upload adds.
  settings(L"DATA=goods.txt, units.txt\r\nSTART=1\r\nFIELDS=44\r\n", GetParam().batch ? L"BATCH=0,1\r\n" : L"");

  EXPECT_EQ(upload(), std::nullopt);
  EXPECT_EQ(error_box(), L"上传完成!");

  Lines definitions = kDefinitionsStart;
  definitions.push_back(GetParam().flash_type == 8 ? kLimitLine700 : kLimitLine300);
  if (GetParam().batch) definitions.insert(definitions.end(), kBatchLines.begin(), kBatchLines.end());
  definitions.insert(definitions.end(), kDefinitionsEnd.begin(), kDefinitionsEnd.end());
  const Lines& sent = terminal.transcript();
  // More lines than the definitions must have been sent, or the comparison below would read past
  // the end.
  ASSERT_GT(sent.size(), definitions.size());
  EXPECT_EQ(Lines(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(definitions.size())), definitions);
  const std::size_t blocks = terminal.blocks().size();
  EXPECT_GT(blocks, 3u);
  for (std::size_t b = 0; b < blocks; ++b) {
    // Each block costs exactly three transcript lines after the definitions, so block b's lines
    // start at definitions.size() + 3b.
    const auto at = sent.begin() + static_cast<std::ptrdiff_t>(definitions.size() + 3 * b);
    EXPECT_EQ(Lines(at, at + 3), (Lines{"UL1", "ECHO", "UL2"})) << "block " << b;
    // The extra byte is the 00 that ends each block, checked in the lookup-file tests.
    EXPECT_LE(terminal.blocks()[b].size(), kMaxBlockBytes + 1);
  }

  const std::vector<FlashRecord> records = flash_records(terminal, 303);
  for (int i = 0; i < 300; ++i) {
    const std::string name = i % 5 == 0 ? std::string(50, 'N') : "n" + std::to_string(i);
    const std::string key = "K" + std::to_string(1000 + i);
    // A 50-character name makes the body 24 + 1 + 50 + 2 + 1 = 78 bytes. Over 65, it must sit on a
    // 128 boundary.
    const std::string body = key + std::string(24 - key.size(), ' ') + static_cast<char>(name.size()) + name +
                             "\x01 \xFF";
    EXPECT_EQ(records[static_cast<std::size_t>(i)].body, body) << "record " << i;
    if (body.size() > 0x41) {
      EXPECT_EQ(records[static_cast<std::size_t>(i)].at % 0x80, 0u);
    }
  }
  // Record 300 is one the upload adds after the data, keyed "x".
  EXPECT_EQ(records[300].body.substr(0, 24), "x" + std::string(23, ' '));
  // The secondary line "5,BOX" lands keyed "x15" with its second field counted 03.
  EXPECT_EQ(records[302].body, "x15" + std::string(21, ' ') + "\x03" "BOX\xFF");
  // The bar follows the records sent, then goes.
  ASSERT_FALSE(window.progress.empty());
  // Progress pairs are (value, maximum). Some update must have a maximum equal to the 303 records
  // and a nonzero value.
  EXPECT_TRUE(std::any_of(window.progress.begin(), window.progress.end(),
                          [](const auto& shown) { return shown.second == 303 && shown.first > 0; }));
  // {0, 0} last means the bar was cleared when the upload ended.
  EXPECT_EQ(window.progress.back(), (std::pair<long, long>{0, 0}));
  // No batch parts in the data: nothing in the batch region.
  EXPECT_EQ(flash_bytes(terminal, records[0].at + 0x100002, 4), "\xFF\xFF\xFF\xFF");
}

INSTANTIATE_TEST_SUITE_P(FlashAndBatch, UploadDialogue,
                         ::testing::Values(DialogueCase{"Large", 8, false}, DialogueCase{"LargeBatch", 8, true},
                                           DialogueCase{"Small", 0, false}, DialogueCase{"SmallBatch", 0, true}),
                         [](const auto& p) { return p.param.name; });

// The window closes while UL1 waits for the second block: the block still
// goes, so the terminal is back at its prompt; the first block stays
// written, the second is not.
TEST_F(UploadTest, ClosingWhileUl1WaitsLeavesTheTerminalAtItsPrompt) {
  // Three hundred short lines fill more than one 4090-byte block, so a second UL1 is sent.
  std::wstring table;
  for (int i = 0; i < 300; ++i) table += L"K" + std::to_wstring(1000 + i) + L",name " + std::to_wstring(i) + L"\r\n";
  dir.write("ini/goods.txt", table);
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  bool closed = false;
  // The hook fires from the window's event pumping. It throws once, only after the second UL1 and
  // while the second block is still empty, which is UL1 waiting.
  window.on_do_events = [&] {
    const Lines& sent = terminal.transcript();
    const bool ul1_waits = terminal.blocks().size() == 2 && terminal.blocks().back().empty();
    // The closed flag keeps the throw from repeating when events are pumped during unwinding.
    if (closed || std::count(sent.begin(), sent.end(), "UL1") != 2 || !ul1_waits) return;
    closed = true;
    throw ProgramEnd{ExitStatus::close};
  };
  EXPECT_EQ(upload(), ExitStatus::close);
  ASSERT_TRUE(closed);
  ASSERT_EQ(terminal.blocks().size(), 2u);
  // The block was sent despite the close, so UL1 finished reading instead of hanging on a
  // half-received block.
  EXPECT_FALSE(terminal.blocks().back().empty());
  EXPECT_EQ(flash_bytes(terminal, kFirstSlot, 5), "K1000");
  window.on_do_events = nullptr;
  // A fresh ECHO answered with OK proves the terminal is back at its prompt.
  send_line(state, L"ECHO");
  EXPECT_NO_THROW(rec_ok(state));
  EXPECT_FALSE(terminal.hung());
}

// A batch part in the data goes to the batch region, J + 100002 (with the
// field end the record line gave it).
TEST_F(UploadTest, BatchPartLandsInTheBatchRegion) {
  // The 05 05 pair splits "1" from the batch text "b7".
  dir.write("ini/goods.txt", L"A,1\x05\x05" L"b7\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n", L"BATCH=0,1\r\n");
  EXPECT_EQ(upload(), std::nullopt);
  // The batch record carries "b7" and the 01 field end from the record line, then FF, at J +
  // 100002 for the first slot.
  EXPECT_EQ(flash_bytes(terminal, kFirstSlot + 0x100002, 4), "b7\x01\xFF");
}

TEST_F(UploadTest, CommandWordEndsWithOkAndNoBox) {
  dir.write("ini/goods.txt", L"A,1\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  state.command_line = L"UPLOAD";
  // The operation is looked up by the word UPLOAD after startup, not by the button.
  EXPECT_EQ(run([&] { run_operation(state, *operation_for(L"UPLOAD", Stage::after_startup), Start::command_word); }),
            ExitStatus::ok);
  EXPECT_EQ(msg(), "OK\r\n");
  EXPECT_TRUE(window.boxes.empty());
  // The prepared copy ul_goods.txt is written on success.
  EXPECT_TRUE(dir.exists("ini/ul_goods.txt"));
}

// 126 bytes after L still go; one more and nothing of the upload is sent.
TEST_F(UploadTest, RecordOf126BytesGoes) {
  // 100 characters: 24 key bytes + 1 count + 100 + FF = 126.
  const std::wstring fits(126 - 24 - 2, L'f');  // key, one counted field, FF
  dir.write("ini/goods.txt", L"A," + fits + L"\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  EXPECT_EQ(upload(), std::nullopt);
  EXPECT_EQ(flash_records(terminal, 1)[0].body.size(), 126u);
}

TEST_F(UploadTest, RecordOf127BytesIsRefusedBeforeAnythingIsSent) {
  const std::wstring fits(126 - 24 - 2, L'f');
  // "A,1" is valid, yet nothing goes: every record is checked before the first byte is sent.
  dir.write("ini/goods.txt", L"A,1\r\nB," + fits + L"g\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  state.command_line = L"UPLOAD";
  EXPECT_EQ(upload(), ExitStatus::error);
  // The error shows the record line in its pre-body form: padded key and a 01 after each field,
  // with no counts and no FF.
  const std::string record = "B" + std::string(23, ' ') + "\x01" + encode(fits, CodePage::gbk) + "g\x01";
  EXPECT_EQ(msg(), "Error: " + record + "\r\n\r\n" + encode(L"资料总长度超过128 Byte!", CodePage::gbk) + "\r\n");
  EXPECT_TRUE(nothing_sent());
}

TEST_F(UploadTest, LongRecordInteractivelyIsABox) {
  // 101 characters make 127 bytes, one over the limit.
  dir.write("ini/goods.txt", L"B," + std::wstring(101, L'f') + L"\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  // Interactively the refusal is a box, and the run reports no outcome instead of an error status.
  EXPECT_EQ(upload(), ExitStatus::no_outcome);
  EXPECT_EQ(window.boxes.back().title, L"错误讯息");
  EXPECT_TRUE(error_box().ends_with(L"\r\n\r\n资料总长度超过128 Byte!"));
  EXPECT_TRUE(nothing_sent());
}

// The small data area holds 32768 short records from 100000 to 300000.
TEST_F(UploadTest, TableBeyondTheFlashIsRefusedWithWhatFits) {
  // 0x300000 - 0x100000 = 0x200000 bytes hold 32768 64-byte slots. 32767 lines plus the two added
  // records make 32769, one too many.
  std::wstring table;
  for (int i = 0; i < 32767; ++i) table += L"K" + std::to_wstring(i) + L",1\r\n";
  dir.write("ini/goods.txt", table);
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  state.command_line = L"UPLOAD";
  EXPECT_EQ(upload(), ExitStatus::error);
  EXPECT_EQ(msg(), encode(L"Error: 资料超出终端容量! 可存 32768 笔, 共 32769 笔\r\n", CodePage::gbk));
  EXPECT_TRUE(nothing_sent());
}

struct RefusalCase {
  std::string name;
  std::wstring file_section;
  std::string expected_msg;
};

class UploadRefusal : public UploadTest, public ::testing::WithParamInterface<RefusalCase> {};

// Files that cannot make a table end the run before the terminal hears of
// it, naming the file.
TEST_P(UploadRefusal, NamesTheFileAndSendsNothing) {
  // units.txt's second line "6" has no second field, which only the secondary-file case reads.
  dir.write("ini/goods.txt", L"A,1\r\n");
  dir.write("ini/units.txt", L"5,BOX\r\n6\r\n");
  settings(GetParam().file_section);
  state.command_line = L"UPLOAD";
  EXPECT_EQ(upload(), ExitStatus::error);
  // The expected text is decoded and encoded again in GBK, so plain ASCII and GBK-encoded
  // expectations compare alike.
  EXPECT_EQ(msg(), encode(decode(GetParam().expected_msg, CodePage::gbk), CodePage::gbk));
  EXPECT_TRUE(nothing_sent());
}

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadRefusal,
    ::testing::Values(
        RefusalCase{"EmptyData", L"FIELDS=44\r\n", encode(L"Error: ini/file.ini: [File] DATA 未指定资料档\r\n", CodePage::gbk)},
        RefusalCase{"MissingFile", L"DATA=nothere.txt\r\n", "Error: ini/nothere.txt: No such file or directory\r\n"},
        RefusalCase{"NameLeavesTheFolder", L"DATA=../x.txt\r\n",
                    encode(L"Error: ini/file.ini: [File] DATA 档名无效: ../x.txt\r\n", CodePage::gbk)},
        RefusalCase{"SecondaryWithoutSecondField", L"DATA=goods.txt,units.txt\r\nFIELDS=44\r\n",
                    encode(L"Error: ini/units.txt: 资料缺少第二栏位: 6\r\n", CodePage::gbk)}),
    [](const auto& p) { return p.param.name; });

// The refusals read whole in either language's variant, the values in
// their places; msg.txt is written in the language's code page.
struct RefusalTextCase {
  // Shown as the instantiated test's name suffix.
  std::string name;
  // Selects the Traditional variant and, through code_page_for, its code page.
  bool lang_tw;
  // Build profile copied into the state before the run.
  const VariantProfile* profile;
  std::wstring goods;  // ini/goods.txt
  std::wstring file_section;
  std::wstring outcome;  // msg.txt's text after "Error: "
};

class UploadRefusalText : public UploadTest, public ::testing::WithParamInterface<RefusalTextCase> {};

TEST_P(UploadRefusalText, ReadsWholeInTheLanguagesVariant) {
  const RefusalTextCase& c = GetParam();
  state.lang_tw = c.lang_tw;
  state.code_page = code_page_for(c.lang_tw);
  state.profile = *c.profile;
  // The data file is written in the language's code page, so non-ASCII content would decode as the
  // program reads it.
  dir.write("ini/goods.txt", encode(c.goods, state.code_page));
  dir.write("ini/units.txt", L"5,BOX\r\n6\r\n");
  settings(c.file_section);
  state.command_line = L"UPLOAD";
  EXPECT_EQ(upload(), ExitStatus::error);
  // msg.txt is decoded with the same code page, so the whole message, not just its ASCII, is
  // compared.
  EXPECT_EQ(decode(msg(), state.code_page), L"Error: " + c.outcome + L"\r\n");
  EXPECT_TRUE(nothing_sent());
}

std::wstring numbered_table(int lines) {
  // Lines "K0,1", "K1,1"…, each a short record that fits a 64-byte slot.
  std::wstring table;
  for (int i = 0; i < lines; ++i) table += L"K" + std::to_wstring(i) + L",1\r\n";
  return table;
}

// 24 + 1 + 101 + 1 = 127 bytes, one over the limit.
const std::wstring kLongRecordLine = L"B," + std::wstring(101, L'f') + L"\r\n";
// The record as the error shows it: the key padded to 24 characters, a 01
// before each field.
const std::wstring kLongRecord = L"B" + std::wstring(23, L' ') + L"\x01" + std::wstring(101, L'f') + L"\x01";

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadRefusalText,
    ::testing::Values(
        RefusalTextCase{"EmptyDataTw", true, &kCurrentBuild, L"A,1\r\n", L"FIELDS=44\r\n",
                        L"ini/file.ini: [File] DATA 未指定資料檔"},
        RefusalTextCase{"NameLeavesTheFolderTw", true, &kCurrentBuild, L"A,1\r\n", L"DATA=../x.txt\r\n",
                        L"ini/file.ini: [File] DATA 檔名無效: ../x.txt"},
        RefusalTextCase{"SecondaryWithoutSecondFieldTw", true, &kCurrentBuild, L"A,1\r\n",
                        L"DATA=goods.txt,units.txt\r\nFIELDS=44\r\n", L"ini/units.txt: 資料缺少第二欄位: 6"},
        // The older build stops at a blank line of the main file.
        RefusalTextCase{"BlankLine", false, &kOlderBuild, L"A,1\r\n   \r\nB,2\r\n", L"DATA=goods.txt\r\nFIELDS=44\r\n",
                        L"ini/goods.txt: 空白资料行 (第 2 行)"},
        RefusalTextCase{"BlankLineTw", true, &kOlderBuild, L"A,1\r\n   \r\nB,2\r\n", L"DATA=goods.txt\r\nFIELDS=44\r\n",
                        L"ini/goods.txt: 空白資料行 (第 2 行)"},
        // msg.txt's Traditional text has no space before "Byte", the box's has.
        RefusalTextCase{"LongRecordTw", true, &kCurrentBuild, kLongRecordLine, L"DATA=goods.txt\r\nFIELDS=44\r\n",
                        kLongRecord + L"\r\n\r\n資料總長度超過128Byte!"},
        RefusalTextCase{"NumberOutOfRangeTw", true, &kCurrentBuild, L"A,1\r\n",
                        L"DATA=goods.txt\r\nFIELDS=44\r\nPINYIN=66666666666666666666\r\n",
                        L"數值超出範圍: ini/file.ini [File] PINYIN=66666666666666666666"},
        RefusalTextCase{"BeyondTheFlashTw", true, &kCurrentBuild, numbered_table(32767),
                        L"DATA=goods.txt\r\nFIELDS=44\r\n", L"資料超出終端容量! 可存 32768 筆, 共 32769 筆"}),
    [](const auto& p) { return p.param.name; });

TEST_F(UploadTest, LongRecordBoxInTraditional) {
  state.lang_tw = true;
  state.code_page = CodePage::big5;
  dir.write("ini/goods.txt", kLongRecordLine);
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  EXPECT_EQ(upload(), ExitStatus::no_outcome);
  EXPECT_EQ(window.boxes.back().title, L"錯誤訊息");
  EXPECT_EQ(error_box(), kLongRecord + L"\r\n\r\n資料總長度超過128 Byte!");
}

// The status counts the lines sorted, then the records sent, above what
// is being done.
struct StatusCase {
  // Selects the language whose label texts are expected.
  bool lang_tw;
  // Label texts in the order they appeared, each change recorded once.
  std::vector<std::wstring> shown;
};

class UploadStatus : public UploadTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(UploadStatus, CountsInTheLanguagesVariant) {
  state.lang_tw = GetParam().lang_tw;
  state.code_page = code_page_for(GetParam().lang_tw);
  dir.write("ini/goods.txt", L"A,1\r\nB,2\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  std::vector<std::wstring> shown;
  window.on_do_events = [&] {
    // Only changes are appended, so repeated event pumps with the same label do not add entries.
    if (shown.empty() || shown.back() != window.label_text()) shown.push_back(window.label_text());
  };
  EXPECT_EQ(upload(), std::nullopt);
  EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadStatus,
    ::testing::Values(StatusCase{false, {L"上传资料中......", L"3 / 3\r\n资料排序中......", L"4 / 4\r\n上传资料中......"}},
                      StatusCase{true, {L"上傳資料中......", L"3 / 3\r\n資料排序中......", L"4 / 4\r\n上傳資料中......"}}));

// pre.exe runs first when EXT begins with "1", and the window stays alive
// while it runs.
struct HookCase {
  // Value written after EXT= in [File].
  std::wstring ext;
  // Whether pre.exe must be started. The cases show leading spaces are skipped and only the first
  // character counts.
  bool runs;
};

class UploadHook : public UploadTest, public ::testing::WithParamInterface<HookCase> {
 protected:
  UploadHook() {
    // The hooks run from the program folder, which is the test's temporary folder.
    with_hooks.program_dir = dir.path();
    with_hooks.form.link_up = true;
  }
  // Makes the fixture's run helper act on the hook-enabled state instead of the base state.
  State& state_for_run() override { return with_hooks; }

  ScriptedProcesses hooks;
  // Built from the fixture's devices but with the scripted process runner, so starts are recorded
  // instead of launched.
  State with_hooks{Devices{window, port, clock, system, hooks}};
};

TEST_P(UploadHook, RunsWhenExtBeginsWithOne) {
  dir.write("ini/goods.txt", L"A,1\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\nEXT=" + GetParam().ext + L"\r\n");
  int events = 0;
  window.on_do_events = [&] { ++events; };
  // ul_Click is called directly with a default run context rather than through run_operation.
  EXPECT_EQ(run([&] { ul_Click(with_hooks, RunContext{}); }), std::nullopt);
  ASSERT_EQ(hooks.started.size(), GetParam().runs ? 1u : 0u);
  if (GetParam().runs) {
    // The hook is pre.exe in the program folder, started with that folder as its working
    // directory.
    EXPECT_EQ(hooks.started[0].first, dir.path() / "pre.exe");
    EXPECT_EQ(hooks.started[0].second, dir.path());
    // At least nine event pumps show the window kept processing events while the hook ran.
    EXPECT_GE(events, 9);
  }
}

INSTANTIATE_TEST_SUITE_P(Upload, UploadHook,
                         ::testing::Values(HookCase{L"1", true}, HookCase{L"1x", true}, HookCase{L" 1", true},
                                           HookCase{L"0", false}, HookCase{L"", false}));

// pre.exe may rewrite the settings: the upload reads them as it left them.
TEST_F(UploadHook, ReadsTheSettingsPreExeLeft) {
  // With commas as separator this line has fields "A;x" and "y". With semicolons it is "A" and
  // "x,y".
  dir.write("ini/goods.txt", L"A;x,y\r\n");
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\nEXT=1\r\n");
  // The rewrite happens when the hook starts, before the settings are read for the upload.
  hooks.on_start = [this] { settings(L"DATA=goods.txt\r\nFIELDS=59\r\nEXT=1\r\n"); };
  EXPECT_EQ(run([&] { ul_Click(with_hooks, RunContext{}); }), std::nullopt);
  ASSERT_EQ(hooks.started.size(), 1u);
  // One counted field "x,y" shows FIELDS=59, the semicolon, was in force.
  EXPECT_EQ(flash_records(terminal, 1)[0].body, "A" + std::string(23, ' ') + "\x03x,y\xFF");
}

TEST_F(UploadTest, OlderBuildPadsTheLastRecordAndKeepsTheSmallLimit) {
  // Flash type 8 would normally select the 700000 limit. The older build still sends the 300000
  // line.
  state.profile = kOlderBuild;
  state.link.flash_id = 8;
  dir.write("ini/goods.txt", L"HEAD\r\nb,2\r\nA,1\r\n");
  // START=2 skips the HEAD line.
  settings(L"DATA=goods.txt\r\nSTART=2\r\nFIELDS=44\r\nEXT=1\r\n");
  EXPECT_EQ(upload(), std::nullopt);
  EXPECT_EQ(terminal.transcript()[5], kLimitLine300);
  // The older build writes no prepared copy.
  EXPECT_FALSE(dir.exists("ini/ul_goods.txt"));
  const std::vector<FlashRecord> records = flash_records(terminal, 3);
  EXPECT_EQ(records[0].body.substr(0, 1), "A");
  EXPECT_EQ(records[1].body.substr(0, 1), "b");
  // The end-of-table record comes last, padded to 65 bytes and more.
  EXPECT_EQ(records[2].body.substr(0, 1), "x");
  // Padding makes it long, so it starts on a 128-byte boundary.
  EXPECT_EQ(records[2].at % 0x80, 0u);
  // 24 key bytes, 84 bytes of padded fields and the FF give 109.
  EXPECT_EQ(records[2].body.size(), 24u + 42 * 2 + 1);
}

}  // namespace
}  // namespace kyr::testing

namespace kyr::testing {
namespace {

// ---- lookup files as sites save them ---------------------------------------

struct LookupFileCase {
  // Shown as the instantiated test's name suffix.
  std::string name;
  // Raw bytes, written as given, so line endings, NULs and byte-order marks reach the program
  // unchanged.
  std::string bytes;  // ini/goods.txt
  // Selects kOlderBuild for the run.
  bool older_build = false;
};

class UploadLookupFile : public UploadTest, public ::testing::WithParamInterface<LookupFileCase> {};

// However the file was saved, every line is one whole record, and the
// prepared copy is line by line for the download's look-ups.
TEST_P(UploadLookupFile, EveryLineIsOneWholeRecord) {
  if (GetParam().older_build) state.profile = kOlderBuild;
  // Wrapped in a string_view so the bytes are written as they are, not as text.
  dir.write("ini/goods.txt", std::string_view(GetParam().bytes));
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n");
  EXPECT_EQ(upload(), std::nullopt);
  const std::vector<FlashRecord> records = flash_records(terminal, 3);
  // The NUL inside "Ap\0ple" is dropped, leaving "Apple". Records come out sorted even when the
  // file lists B2 first.
  EXPECT_EQ(records[0].body, "A1" + std::string(22, ' ') + "\x05" "Apple\x01" "1\xFF");
  EXPECT_EQ(records[1].body, "B2" + std::string(22, ' ') + "\x04" "Pear\x01" "2\xFF");
  EXPECT_EQ(records[2].body.substr(0, 24), "x" + std::string(23, ' '));
  for (const std::string& block : terminal.blocks()) {
    // The first 00 in each block must be its last byte, so no NUL from the file reaches the
    // terminal inside a record.
    EXPECT_EQ(block.find('\0'), block.size() - 1) << "a 00 byte before the block's end";
  }
  if (!GetParam().older_build) {
    // The prepared copy is CRLF lines without NULs, ending with an empty line.
    EXPECT_EQ(dir.read("ini/ul_goods.txt"), "A1,Apple,1\r\nB2,Pear,2\r\n\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadLookupFile,
    ::testing::Values(
        LookupFileCase{"CrLf", "A1,Apple,1\r\nB2,Pear,2\r\n"},
        LookupFileCase{"LfOnly", "B2,Pear,2\nA1,Apple,1\n"},
        LookupFileCase{"CrOnly", "A1,Apple,1\rB2,Pear,2"},
        // An export padded with NULs, inside a field and after the last line.
        LookupFileCase{"NulPadded", std::string("A1,Ap\0ple,1\r\nB2,Pear,2\r\n\0\0\0\0", 29)},
        LookupFileCase{"NulPaddedOlderBuild", std::string("A1,Ap\0ple,1\r\nB2,Pear,2\r\n\0\0", 27), true},
        LookupFileCase{"LfOnlyOlderBuild", "B2,Pear,2\nA1,Apple,1\n", true},
        LookupFileCase{"Utf8Mark", "\xEF\xBB\xBF" "A1,Apple,1\r\nB2,Pear,2\r\n"},
        LookupFileCase{"Utf16Mark", std::string("\xFF\xFE" "A\0" "1\0,\0" "A\0p\0p\0l\0e\0,\0" "1\0\n\0"
                                                "B\0" "2\0,\0P\0e\0a\0r\0,\0" "2\0\n\0", 44)}),
    [](const auto& p) { return p.param.name; });

// ---- numbers no site can mean ----------------------------------------------

struct NumberCase {
  // Shown as the instantiated test's name suffix.
  std::string name;
  // Appended to a valid [File] section, so only the bad number can cause the refusal.
  std::wstring file_section;
  std::wstring batch_section;
  // The section and key=value exactly as the error quotes them.
  std::wstring named;  // what the error names
};

class UploadNumber : public UploadTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(UploadNumber, OutOfRangeIsRefusedNamingTheKey) {
  dir.write("ini/goods.txt", L"A,1\r\n");
  // Every case keeps a valid DATA and FIELDS, so the out-of-range number is the only fault.
  settings(L"DATA=goods.txt\r\nFIELDS=44\r\n" + GetParam().file_section, GetParam().batch_section);
  state.command_line = L"UPLOAD";
  EXPECT_EQ(upload(), ExitStatus::error);
  // The message names the settings file, the section and the whole key=value line.
  EXPECT_EQ(msg(), encode(L"Error: 数值超出范围: ini/file.ini " + GetParam().named + L"\r\n", CodePage::gbk));
  EXPECT_TRUE(nothing_sent());
}

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadNumber,
    ::testing::Values(
        NumberCase{"Datafix", L"DATAFIX=13,21333333333333333148\r\n", L"",
                   L"[File] DATAFIX=13,21333333333333333148"},
        NumberCase{"Pinyin", L"PINYIN=66666666666666666666\r\n", L"", L"[File] PINYIN=66666666666666666666"},
        NumberCase{"NegativePinyin", L"PINYIN=-66666666666666666666\r\n", L"",
                   L"[File] PINYIN=-66666666666666666666"},
        NumberCase{"Batch", L"", L"BATCH=0,66666666666666666666\r\n", L"[Batch] BATCH=0,66666666666666666666"},
        NumberCase{"Qty", L"", L"QTY=0,0,2147483648\r\n", L"[Batch] QTY=0,0,2147483648"}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace kyr::testing
