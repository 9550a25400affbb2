#include "link/replies.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/scripted_port.h"

namespace kyr::testing {
namespace {

using std::chrono::milliseconds;

using RepliesTest = ScriptedFixture;

TEST_F(RepliesTest, SendLineEndsWithCarriageReturnOnly) {
  send_line(state, L"HEX ECHO");
  EXPECT_EQ(port.sent, "HEX ECHO\r");
}

TEST_F(RepliesTest, AcknowledgementMayArriveInPieces) {
  state.link.rx_text = L"old";
  port.pieces = {"OK", "", "%"};
  EXPECT_FALSE(run([&] { rec_ok(state); }));
  EXPECT_EQ(state.link.rx_text, L"OK%");
}

TEST_F(RepliesTest, ReceiveProceduresCollectPiecesUpToTheirLastCharacter) {
  port.pieces = {"\x02" "1\x03" "A", "", "B\x02\x01"};
  rec_data(state);
  EXPECT_EQ(state.link.rx_text, L"\x02" L"1\x03" L"AB\x02\x01");

  port.pieces = {"10000", "0005 ", "\r"};
  rec_kyrid(state);
  EXPECT_EQ(state.link.term_id, 100000005);
}

TEST_F(RepliesTest, DataWaitReturnsAfterTheFirstNonEmptyRead) {
  state.link.rx_text = L"a";
  port.pieces = {"", "b", "c"};
  rec_data1(state);
  EXPECT_EQ(state.link.rx_text, L"ab");
  EXPECT_EQ(port.pieces.size(), 1u);
}

TEST_F(RepliesTest, DoubleByteCharacterSplitAcrossReadsDecodesWhole) {
  const std::string code = encode(L"中", CodePage::gbk);
  port.pieces = {code.substr(0, 1), code.substr(1) + "\x01"};
  rec_data(state);
  EXPECT_EQ(state.link.rx_text, L"中\x01");
}

// A block reply ends with 01, and a record may carry a 01 of its own: a 01
// ends the reply at once only right after a record's 02 or as the whole
// reply; after anything else only once the line stays quiet for the grace
// period. The pieces arrive at their times on the virtual clock.
struct BlockEndCase {
  const char* name;
  std::vector<ScriptedPort::Scheduled> arrivals;
  std::string reply;  // rx_text when rec_data returns (ASCII)
  bool ends_by_quiet;  // false: it returns as the last piece arrives
};

void PrintTo(const BlockEndCase& c, std::ostream* os) { *os << c.name; }

class BlockEndTest : public RepliesTest, public ::testing::WithParamInterface<BlockEndCase> {};

TEST_P(BlockEndTest, EndsAtAFramed01OrAfterTheQuietTime) {
  const BlockEndCase& c = GetParam();
  port.scheduled.assign(c.arrivals.begin(), c.arrivals.end());
  state.command_line = L"DOWNLOAD";
  EXPECT_EQ(run([&] { rec_data(state); }), std::nullopt) << msg();
  EXPECT_EQ(state.link.rx_text, std::wstring(c.reply.begin(), c.reply.end()));
  EXPECT_TRUE(port.scheduled.empty());
  const milliseconds last = c.arrivals.back().at;
  if (c.ends_by_quiet) {
    EXPECT_GE(clock.elapsed(), last + kReplyGrace);
  } else {
    EXPECT_EQ(clock.elapsed(), last) << "a reply that ends the ordinary way waits for nothing more";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BlockEndTest,
    ::testing::Values(
        BlockEndCase{"empty_block", {{milliseconds(0), "\x01"}}, "\x01", false},
        BlockEndCase{"records_in_one_read", {{milliseconds(3), "1\x03" "A*\x02" "1\x03" "B*\x02\x01"}},
                     "1\x03" "A*\x02" "1\x03" "B*\x02\x01", false},
        BlockEndCase{"end_in_a_read_of_its_own", {{milliseconds(0), "1\x03" "A*\x02"}, {milliseconds(20), "\x01"}},
                     "1\x03" "A*\x02\x01", false},
        // A barcode's 01 that happens to end a read does not end the block.
        BlockEndCase{"byte_01_in_a_record_ends_a_read",
                     {{milliseconds(0), "1\x03" "A*\x02" "1\x03" "B\x01"}, {milliseconds(20), "C*\x02\x01"}},
                     "1\x03" "A*\x02" "1\x03" "B\x01" "C*\x02\x01", false},
        BlockEndCase{"byte_01_read_alone", {{milliseconds(0), "1\x03" "B"}, {milliseconds(20), "\x01"},
                                            {milliseconds(40), "C"}, {milliseconds(60), "*\x02\x01"}},
                     "1\x03" "B\x01" "C*\x02\x01", false},
        // What the terminal never sends still ends, once the line is quiet.
        BlockEndCase{"unframed_end", {{milliseconds(0), "noise\x01"}}, "noise\x01", true},
        BlockEndCase{"record_cut_short", {{milliseconds(0), "1\x03" "A*\x02" "1\x03" "B\x01"}},
                     "1\x03" "A*\x02" "1\x03" "B\x01", true}),
    [](const auto& p) { return std::string(p.param.name); });

struct NumberCase {
  std::string reply;
  double term_id;
  std::int16_t flash_id;
};

class NumberReplyTest : public RepliesTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberReplyTest, ReadsTheNumberAtTheStart) {
  port.pieces = {GetParam().reply};
  rec_kyrid(state);
  EXPECT_EQ(state.link.term_id, GetParam().term_id);
  port.pieces = {GetParam().reply};
  rec_flash(state);
  EXPECT_EQ(state.link.flash_id, GetParam().flash_id);
}

INSTANTIATE_TEST_SUITE_P(Replies, NumberReplyTest,
                         ::testing::Values(NumberCase{"-1 \r", -1, -1}, NumberCase{"8\r", 8, 8},
                                           NumberCase{"  12 \r", 12, 12},
                                           NumberCase{"2.5\r", 2.5, 2},
                                           NumberCase{"3.5\r", 3.5, 4},
                                           NumberCase{"70000\r", 70000, 0},
                                           NumberCase{"-40000\r", -40000, 0},
                                           NumberCase{"x\r", 0, 0}));

// How each wait ends when the terminal stays silent or the cable is pulled.
struct LossCase {
  const char* name;
  void (*procedure)(State&);
  bool command_given;
  bool lang_tw;
  bool unplugged;
  std::optional<std::wstring> msg;  // msg.txt content, or none
  std::wstring box;                 // box text, or empty
};

class LinkLossTest : public RepliesTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LinkLossTest, EndsTheProgramWithTheLostLinkText) {
  const LossCase& c = GetParam();
  state.command_line = c.command_given ? L"DOWNLOAD" : L"";
  state.lang_tw = c.lang_tw;
  port.lost = c.unplugged;
  const auto status = run([&] { c.procedure(state); });
  ASSERT_TRUE(status);
  if (c.msg) {
    EXPECT_EQ(*status, ExitStatus::error);
    EXPECT_EQ(msg(), encode(*c.msg + L"\r\n", CodePage::gbk));
    EXPECT_TRUE(window.boxes.empty());
  } else {
    EXPECT_EQ(*status, ExitStatus::no_outcome);
    EXPECT_EQ(msg(), "<none>");
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].icon, BoxIcon::critical);
    EXPECT_EQ(window.boxes[0].title, c.lang_tw ? L"錯誤訊息" : L"错误讯息");
    EXPECT_EQ(window.boxes[0].text, c.box);
  }
  // A silent terminal is given at least 10 seconds; a failed port ends the wait at once.
  if (c.unplugged) {
    EXPECT_LT(clock.elapsed(), milliseconds(100));
  } else {
    EXPECT_GE(clock.elapsed(), milliseconds(10'000));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LinkLossTest,
    ::testing::Values(
        LossCase{"ack_command_msg", rec_ok, true, false, false, L"Error: 连线意外终止!", L""},
        LossCase{"ack_box_interactive", rec_ok, false, true, false, std::nullopt, L"連線意外終止!"},
        LossCase{"data_command_msg", rec_data, true, false, false, L"Error: 连线意外终止!", L""},
        LossCase{"data_command_msg_tw", rec_data, true, true, false, L"Error: 連線意外終止!", L""},
        LossCase{"data_interactive_box", rec_data, false, false, false, std::nullopt, L"连线意外终止!"},
        LossCase{"id_command_msg", rec_kyrid, true, false, false, L"Error: 连线意外终止!", L""},
        LossCase{"unplugged_data_command", rec_data, true, false, true, L"Error: 连线意外终止!", L""},
        LossCase{"unplugged_ack", rec_ok, true, false, true, L"Error: 连线意外终止!", L""},
        LossCase{"unplugged_ack_interactive", rec_ok, false, false, true, std::nullopt, L"连线意外终止!"}),
    [](const auto& p) { return std::string(p.param.name); });

// A reply that never ends, or a terminal that floods the line, must not keep
// a wait going (nor its memory growing): every wait ends within the link
// time-out whatever arrives.
struct FloodCase {
  const char* name;
  void (*procedure)(State&);
  std::string piece;  // what every read brings, for ever
};

class EndlessReplyTest : public RepliesTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(EndlessReplyTest, EndsAsTheLostLink) {
  const FloodCase& c = GetParam();
  state.command_line = L"DOWNLOAD";
  port.endless = c.piece;
  EXPECT_EQ(run([&] { c.procedure(state); }), ExitStatus::error);
  EXPECT_EQ(msg(), encode(L"Error: 连线意外终止!\r\n", CodePage::gbk));
  EXPECT_LE(state.link.rx_text.size(), kMaxReply + c.piece.size());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, EndlessReplyTest,
    ::testing::Values(FloodCase{"id_without_cr", rec_kyrid, "1"},
                      FloodCase{"flood_without_ack", rec_ok, std::string(4096, 'x')},
                      FloodCase{"block_without_end", rec_data, std::string(4096, 'y')},
                      FloodCase{"flash_type_trickle", rec_flash, "8"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kyr::testing
