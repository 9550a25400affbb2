// The terminal model and MemoryPort: the peer every link test relies on, so
// its replies, speed rule and faults have to be exactly what the PC expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/model/forth_number.h"
#include "sim/model/memory_port.h"
#include "sim/model/sent_speed.h"
#include "sim/model/terminal.h"
#include "support/talk.h"

namespace {

using kyrsim::MemoryPort;
using kyrsim::Options;
using kyrsim::Terminal;

// The default terminal listens at this speed; the speed tests show that bytes sent at kFast are
// lost until U0115200 switches the terminal over.
constexpr int kSlow = 19200;
constexpr int kFast = 115200;

using kyrsim::testing::talk;

// Options carrying only an id and a flash type; an id of -1 is a terminal without one, which the
// NoId case shows is reported as -1.
Options with_id(double id, int flash_type = 0) {
  Options options;
  options.id = id;
  options.flash_type = flash_type;
  return options;
}

// One table row: terminal options, the lines sent in order, and every byte the terminal is
// expected to send back for all of them together.
struct ReplyCase {
  const char* name;
  Options options;
  std::vector<std::string> lines;
  std::string reply;
};

class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AnswerAsThePcExpects) {
  Terminal terminal(GetParam().options);
  EXPECT_EQ(talk(terminal, GetParam().lines), GetParam().reply);
}

// In the id queries, D read in hex is 13 and TX! sends it, so those replies end in a carriage
// return; in decimal D is not a number and is skipped, as DIsAWordOnlyInHex shows. A '.' on an
// empty stack drops the rest of its line, and the stack is emptied between lines, so a value
// pushed on one line cannot be printed from the next.
INSTANTIATE_TEST_SUITE_P(
    Lines, Replies,
    testing::Values(
        ReplyCase{"Echo", {}, {"ECHO"}, "%"},
        ReplyCase{"LinkScreen", {}, {"THOME 9 TBMP TMSGCLS TLINK ECHO"}, "%"},
        ReplyCase{"NoId", with_id(-1), {"1 'E ! DECIMAL ID . HEX D TX! 'E0"}, "-1 \r"},
        ReplyCase{"Id", with_id(100000005), {"1 'E ! DECIMAL ID . HEX D TX! 'E0"}, "100000005 \r"},
        ReplyCase{"FlashType", with_id(-1, 8), {"1 'E ! DECIMAL FLASHID . 'E0 HEX D TX!"}, "8 \r"},
        ReplyCase{"WordsRunLeftToRight", {}, {"ECHO 1 . ECHO"}, "%1 %"},
        ReplyCase{"DotPrintsInTheCurrentBase", with_id(255), {"HEX ID . DECIMAL ID ."}, "FF 255 "},
        ReplyCase{"NumbersReadInTheCurrentBase", {}, {"HEX 1F DECIMAL ."}, "31 "},
        ReplyCase{"BaseOutlivesTheLine", {}, {"HEX", "10 DECIMAL ."}, "16 "},
        ReplyCase{"DIsAWordOnlyInHex", {}, {"DECIMAL D 7 . ECHO"}, "7 %"},
        ReplyCase{"UnknownWordsIgnored", {}, {"FOO 12 B@R ECHO"}, "%"},
        ReplyCase{"UnderflowDropsTheRestOfTheLine", {}, {"ECHO . ECHO", "ECHO"}, "%%"},
        ReplyCase{"StackEmptiedPerLine", {}, {"5", "."}, ""},
        ReplyCase{"ClearData", {}, {"HEX FXTOT 0 WW+ ! ECHO", "FXD12 300000 WW ! ECHO"}, "%%"},
        ReplyCase{"EmptyLineIsHarmless", {}, {"", "ECHO"}, "%"}),
    [](const testing::TestParamInfo<ReplyCase>& param_info) { return std::string(param_info.param.name); });

TEST(TerminalState, RtcSetsTheClockAndLinkStoresItsOptions) {
  Terminal terminal;
  // The clock line ends in HEX, so 1 0 LINK is read in hex, where both digits mean the same; the
  // first number becomes the wifi setting and the second the mode.
  EXPECT_EQ(talk(terminal, {"DECIMAL 2026 12 06 23 49 25 0 RTC HEX ECHO", "1 0 LINK ECHO"}), "%%");
  const kyrsim::Clock& clock = terminal.clock();
  EXPECT_TRUE(clock.set);
  EXPECT_EQ((std::vector<int>{clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second,
                              clock.weekday}),
            (std::vector<int>{2026, 12, 6, 23, 49, 25, 0}));
  EXPECT_EQ(terminal.base(), 16);
  EXPECT_TRUE(terminal.link_set());
  EXPECT_EQ(terminal.link_wifi(), 1);
  EXPECT_EQ(terminal.link_mode(), 0);
}

// Both program variants assign an id; each writes it to its own page, and the
// terminal must report it afterwards.
class IdAssignment : public testing::TestWithParam<const char*> {};

TEST_P(IdAssignment, AnAssignedIdIsReportedByLaterQueries) {
  Terminal terminal(with_id(-1));
  const std::string page = GetParam();
  // 5F5E105 hex is 100000005; FBUF ! stores it in the buffer and 4K>FLASH writes the 4096-byte
  // buffer to the page given by the parameter.
  EXPECT_EQ(talk(terminal, {"HEX", "FBUFFF 5F5E105 FBUF ! " + page + " 4K>FLASH ECHO"}), "%");
  EXPECT_EQ(talk(terminal, {"1 'E ! DECIMAL ID . HEX D TX! 'E0"}), "100000005 \r");
  EXPECT_EQ(terminal.id(), 100000005);

  // The page name is hex text, so it is parsed in base 16 to look the page up in the flash map:
  // FF000 gives 0xFF000.
  const auto written = terminal.flash().find(static_cast<std::uint32_t>(std::stoul(page, nullptr, 16)));
  ASSERT_NE(written, terminal.flash().end());
  ASSERT_EQ(written->second.size(), 4096u);
  // 100000005 is 0x05F5E105, stored low byte first as 05 E1 F5 05; the byte after the id is FF
  // here and in the dump.
  EXPECT_EQ(written->second.substr(0, 5), std::string("\x05\xE1\xF5\x05\xFF", 5));
  // The dump shows a flash page as its first 16 bytes in upper-case hex.
  EXPECT_NE(terminal.dump().find("flash." + page + "=05E1F505FFFFFFFFFFFFFFFFFFFFFFFF\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Pages, IdAssignment, testing::Values("FF000", "C4000"));

TEST(TerminalState, AnErasedIdPageReadsAsNoId) {
  Terminal terminal(with_id(7));
  // A page written with no id stored in the buffer makes the terminal report -1, although it
  // started with id 7.
  talk(terminal, {"HEX FBUFFF FF000 4K>FLASH"});
  EXPECT_EQ(terminal.id(), -1);
}

TEST(TerminalState, ClearingEmptiesTheRecordsAndRemembersTheDataArea) {
  Terminal terminal;
  terminal.add_record("A");
  terminal.add_record("B");
  // -1 means no data area has been set yet.
  EXPECT_EQ(terminal.data_area(), -1);
  // Both lines are hex, so 700000 is 0x700000; together they empty the records and set the data
  // area.
  talk(terminal, {"HEX FXTOT 0 WW+ ! ECHO", "FXD12 700000 WW ! ECHO"});
  EXPECT_TRUE(terminal.records().empty());
  EXPECT_EQ(terminal.record_count(), 0);
  EXPECT_EQ(terminal.data_area(), 0x700000);
}

TEST(TerminalSpeed, BytesAtAnotherSpeedAreLostButCounted) {
  Terminal terminal;
  // The default terminal listens at 19200, so these bytes are not interpreted: no reply and no
  // transcript line, but received_bytes still logs what reached it.
  terminal.receive("ECHO\r", kFast);
  EXPECT_FALSE(terminal.has_output());
  EXPECT_TRUE(terminal.transcript().empty());
  EXPECT_EQ(terminal.received_bytes(), "ECHO\r");
}

TEST(TerminalSpeed, U0115200SwitchesFromTheNextLineOn) {
  Terminal terminal;
  // The change takes effect once the line ends: the ECHO on the same line is still answered at
  // 19200, and speed() reports 115200 afterwards.
  terminal.receive("U0115200 ECHO\r", kSlow);
  EXPECT_EQ(terminal.take_output(), std::vector<std::string>{"%"});
  EXPECT_EQ(terminal.speed(), kFast);
  // From now on it is 19200 bytes that are lost.
  terminal.receive("ECHO\r", kSlow);
  EXPECT_FALSE(terminal.has_output());
  terminal.receive("ECHO\r", kFast);
  EXPECT_EQ(terminal.take_output(), std::vector<std::string>{"%"});
}

TEST(TerminalLines, TranscriptIsByteExactAcrossFragments) {
  Terminal terminal;
  // The line keeps its leading and trailing spaces, quotes and non-ASCII bytes, and the transcript
  // must hold it unchanged.
  const std::string gbk_line = "  \xB2\xE2\xCA\xD4  \"A B\" ";
  // ECHO arrives in two pieces, its CR LF ends the line without the LF becoming part of the next
  // one, and the second line is split in the middle of its bytes.
  terminal.receive("EC", kSlow);
  terminal.receive("HO\r\n" + gbk_line.substr(0, 5), kSlow);
  terminal.receive(gbk_line.substr(5) + "\r", kSlow);
  EXPECT_EQ(terminal.transcript(), (std::vector<std::string>{"ECHO", gbk_line}));
  EXPECT_EQ(terminal.lines_interpreted(), 2);
}

TEST(TerminalFaults, SilentAfterLinesStillRecordsWhatArrives) {
  Options options;
  // After two answered lines the third ECHO and the speed change are heard but not acted on: two
  // replies, all four lines in the transcript, and the speed stays 19200.
  options.faults.silent_after_lines = 2;
  Terminal terminal(options);
  EXPECT_EQ(talk(terminal, {"ECHO", "ECHO", "ECHO", "U0115200"}), "%%");
  EXPECT_EQ(terminal.transcript().size(), 4u);
  EXPECT_EQ(terminal.speed(), kSlow);
}

TEST(TerminalDump, IsStableKeyValueLines) {
  Terminal terminal(with_id(-1, 8));
  talk(terminal, {"ECHO", "DECIMAL 2026 12 06 23 49 25 0 RTC HEX ECHO", "FBUFFF 5F5E105 FBUF ! FF000 4K>FLASH ECHO",
                  "FXD12 700000 WW ! ECHO", "U0115200"});
  // The expected text fixes each key, its order and its format: empty values for link and
  // record_count, the data area in hex without a prefix, the clock as date, time and weekday, and
  // one line= entry per transcript line in arrival order.
  EXPECT_EQ(terminal.dump(),
            "id=100000005\n"
            "flash_type=8\n"
            "clock=2026-12-06 23:49:25 w0\n"
            "link=\n"
            "base=16\n"
            "speed=115200\n"
            "data_area=700000\n"
            "record_count=\n"
            "records=0\n"
            "flash.FF000=05E1F505FFFFFFFFFFFFFFFFFFFFFFFF\n"
            "line=ECHO\n"
            "line=DECIMAL 2026 12 06 23 49 25 0 RTC HEX ECHO\n"
            "line=FBUFFF 5F5E105 FBUF ! FF000 4K>FLASH ECHO\n"
            "line=FXD12 700000 WW ! ECHO\n"
            "line=U0115200\n"
            "plus_records=0\n"
            "page.FF000=05E1F505\n");
}

// A word, the base it is read in, and the value expected, or nullopt when the word is not a number
// in that base.
struct NumberCase {
  std::string word;
  int base;
  std::optional<std::int64_t> value;
};

TEST(ForthNumbers, ParseInTheBaseOrNotAtAll) {
  // FF is refused in base 10, a lone or trailing '-' is not a number, and the empty word is not
  // zero; INT64_MAX plus one overflows and is refused, yet INT64_MIN parses although its magnitude
  // exceeds INT64_MAX.
  const std::vector<NumberCase> cases = {
      {"-1", 10, -1},
      {"FF000", 16, 0xFF000},
      {"ff", 16, 255},
      {"06", 10, 6},
      {"FF", 10, std::nullopt},
      {"-", 10, std::nullopt},
      {"", 16, std::nullopt},
      {"1-", 10, std::nullopt},
      {"9223372036854775807", 10, INT64_MAX},
      {"9223372036854775808", 10, std::nullopt},
      {"-9223372036854775808", 10, INT64_MIN},
  };
  for (const NumberCase& c : cases) {
    // The word and base are added to the failure message, so a failing row can be told apart from
    // the others.
    EXPECT_EQ(kyrsim::parse_forth_number(c.word, c.base), c.value) << c.word << " base " << c.base;
  }
  // Text uses upper-case digits and a leading minus; INT64_MIN must print in full although
  // negating it overflows.
  EXPECT_EQ(kyrsim::forth_number_text(-255, 16), "-FF");
  EXPECT_EQ(kyrsim::forth_number_text(0, 16), "0");
  EXPECT_EQ(kyrsim::forth_number_text(INT64_MIN, 10), "-9223372036854775808");
}

// MemoryPort on virtual time: the PC's side of the same peer.
class MemoryPortTest : public testing::Test {
 protected:
  // terminal_ and clock_ are declared before port_, so they are built before port_ is constructed
  // on them; 3 is the port number the terminal answers on.
  MemoryPortTest() : port_(terminal_, clock_, 3) {}

  // Settings take effect on open, so the number and the settings are set before open().
  void open_at(std::string_view settings) {
    port_.set_port_number(3);
    port_.set_settings(settings);
    port_.open();
  }

  Terminal terminal_;
  kyr::VirtualClock clock_;
  MemoryPort port_;
};

TEST_F(MemoryPortTest, OnlyTheTerminalsPortOpens) {
  port_.set_port_number(2);
  // A port number other than the terminal's throws PortError and leaves the port closed; opens()
  // counts only the successful open.
  EXPECT_THROW(port_.open(), kyr::PortError);
  EXPECT_FALSE(port_.is_open());
  open_at(kyr::kSettings19200);
  EXPECT_TRUE(port_.is_open());
  EXPECT_EQ(port_.opens(), 1);
}

TEST_F(MemoryPortTest, SpeedOfTheOpenPortDecidesWhetherTheTerminalHears) {
  open_at(kyr::kSettings115200);
  // The port runs at 115200 while the terminal listens at 19200, so ECHO gets no reply.
  port_.output("ECHO\r");
  EXPECT_EQ(port_.input(), "");

  // Settings changed while open wait for the next open, like a real port.
  port_.set_settings(kyr::kSettings19200);
  port_.output("ECHO\r");
  EXPECT_EQ(port_.input(), "");
  // Only after close and open does the port run at 19200, and then the terminal answers.
  port_.close();
  port_.open();
  port_.output("ECHO\r");
  EXPECT_EQ(port_.input(), "%");
}

TEST_F(MemoryPortTest, TheSpeedChangeSequenceWorks) {
  open_at(kyr::kSettings19200);
  // U0115200 goes out at 19200, then the port reopens at 115200 to match the terminal's new speed.
  port_.output("U0115200\r");
  port_.close();
  port_.set_settings(kyr::kSettings115200);
  port_.open();
  port_.output("THOME 9 TBMP TMSGCLS TLINK ECHO\r");
  EXPECT_EQ(port_.input(), "%");
}

TEST_F(MemoryPortTest, WaitInputSleepsOnlyWhenNothingWaits) {
  open_at(kyr::kSettings19200);
  // Nothing is waiting, so the wait advances virtual time by the full 5 ms.
  port_.wait_input(std::chrono::milliseconds(5));
  EXPECT_EQ(clock_.elapsed(), std::chrono::milliseconds(5));
  port_.output("ECHO\r");
  // The ECHO reply is already waiting, so this wait returns at once and the clock stays at 5 ms.
  port_.wait_input(std::chrono::milliseconds(5));
  EXPECT_EQ(clock_.elapsed(), std::chrono::milliseconds(5));
  EXPECT_EQ(port_.input(), "%");
}

TEST_F(MemoryPortTest, RepliesSentWhileClosedAreLost) {
  open_at(kyr::kSettings19200);
  port_.output("ECHO\r");
  // Closing before reading discards the reply, and the reopened port starts empty.
  port_.close();
  port_.open();
  EXPECT_EQ(port_.input(), "");
}

TEST_F(MemoryPortTest, UnpluggedPortLosesTheLink) {
  open_at(kyr::kSettings19200);
  // After unplug, every operation throws LinkLost instead of returning nothing.
  port_.unplug();
  EXPECT_THROW(port_.input(), kyr::LinkLost);
  EXPECT_THROW(port_.output("ECHO\r"), kyr::LinkLost);
  EXPECT_THROW(port_.wait_input(std::chrono::milliseconds(5)), kyr::LinkLost);
}

TEST(MemoryPortFaults, SplitRepliesArriveOnePiecePerPoll) {
  Options options = with_id(100000005);
  // The 11-byte reply "100000005 \r" is cut into three pieces of 4, 4 and 3 bytes, one per input()
  // call, and the fourth call finds nothing.
  options.faults.split_replies = 3;
  Terminal terminal(options);
  kyr::VirtualClock clock;
  MemoryPort port(terminal, clock, 1);
  port.open();
  port.output("1 'E ! DECIMAL ID . HEX D TX! 'E0\r");
  const std::vector<std::string> pieces = {port.input(), port.input(), port.input(), port.input()};
  EXPECT_EQ(pieces, (std::vector<std::string>{"1000", "0000", "5 \r", ""}));
}

TEST(MemoryPortFaults, NoiseComesOnceBeforeTheFirstReply) {
  Options options;
  options.faults.noise = "\x7F?";
  Terminal terminal(options);
  kyr::VirtualClock clock;
  MemoryPort port(terminal, clock, 1);
  port.open();
  // HEX draws no reply, so the noise is held back as well.
  port.output("HEX\r");
  EXPECT_EQ(port.input(), "");
  // The noise comes alone in the first poll after the first reply, and not again before the second
  // reply.
  port.output("ECHO\rECHO\r");
  const std::vector<std::string> pieces = {port.input(), port.input(), port.input(), port.input()};
  EXPECT_EQ(pieces, (std::vector<std::string>{"\x7F?", "%", "%", ""}));
}

// kyrsim's judgement of the speed the PC sent at, fed the way its loop feeds
// it: a speed sample before each wait, then the slave's events.
class SentSpeedTest : public testing::Test {
 protected:
  using Event = kyrsim::SlaveEvent;
  static constexpr Event kOpened = Event::opened;
  static constexpr Event kWrote = Event::wrote;

  // Turns milliseconds into a Time that many microseconds after the epoch, so fractions count:
  // at(300.2) is 300200 µs.
  static kyrsim::SentSpeed::Time at(double ms) {
    return kyrsim::SentSpeed::Time{} + std::chrono::microseconds(static_cast<long long>(ms * 1000));
  }
  // One pass of kyrsim's loop: a speed sample first, then the events reported at `ms`.
  void drain(int sample, const std::vector<Event>& events, double ms) {
    judge_.sampled(sample);
    judge_.reported(events, at(ms));
  }
  // The speed a chunk read at `ms` is judged at, draining with `sample`
  // while it waits; -1 when it still waits after 30 drains.
  int judged(double ms, int sample) {
    // Each look that says wait is followed by an empty drain one more millisecond on, so judging
    // at 300 drains at 301, 302 and so on with `sample`.
    for (int looks = 0; looks < 30; ++looks) {
      const kyrsim::SentSpeed::Judgement judgement = judge_.judge(at(ms), looks);
      if (!judgement.wait) return judgement.speed;
      drain(sample, {}, ms + looks + 1);
    }
    return -1;
  }
  // A probe session at 19200 that the terminal heard.
  void probe_session() {
    // The opening 9600 sample gives way to 19200 during judging, so the session's write counts at
    // 19200.
    drain(9600, {kOpened, kWrote}, 0);
    EXPECT_EQ(judged(0, kSlow), kSlow);
  }

  kyrsim::SentSpeed judge_;
};

TEST_F(SentSpeedTest, TheSpeedChangeLineCountsAtTheOldSpeedThoughReadAfterTheReopen) {
  probe_session();
  drain(kSlow, {kWrote}, 40);
  EXPECT_EQ(judged(40, kSlow), kSlow);
  // "U0115200" written, the port closed, reopened and set to 115200, all
  // before the bytes were read.
  drain(kSlow, {kWrote, kOpened}, 300);
  // The sample is 115200 by the time the chunk is read, yet the line written before the reopen is
  // still judged at 19200.
  EXPECT_EQ(judged(300, kFast), kSlow);
  drain(kFast, {kWrote}, 600);
  // Only a write made after the reopen counts at 115200.
  EXPECT_EQ(judged(600, kFast), kFast);
}

TEST_F(SentSpeedTest, ALineWrittenRightAfterTheReopenCountsAtTheNewSpeed) {
  probe_session();
  // Both lines reported in one drain, read as two chunks.
  drain(kSlow, {kWrote, kOpened, kWrote}, 300);
  // The first chunk belongs to the write before the reopen, and the chunk 0.2 ms later to the
  // write after it.
  EXPECT_EQ(judged(300, kFast), kSlow);
  EXPECT_EQ(judged(300.2, kFast), kFast);
}

TEST_F(SentSpeedTest, AProbeAtAnotherSpeedAfterAHeardSessionIsNotHeard) {
  probe_session();
  // The stale sample still says 19200 when the PC opens at 115200 and writes.
  drain(kSlow, {kOpened, kWrote}, 200);
  // Judged at 115200, so a terminal at 19200 would not hear this probe.
  EXPECT_EQ(judged(200, kFast), kFast);
}

TEST_F(SentSpeedTest, AWriteReportedAfterItsBytesWereReadStillDecides) {
  probe_session();
  drain(kSlow, {kOpened}, 200);
  drain(kFast, {}, 201);
  // The bytes were read before their write was reported.
  EXPECT_TRUE(judge_.judge(at(202), 0).wait);
  drain(kFast, {kWrote}, 202.1);
  // The late write decides the chunk at 115200.
  EXPECT_EQ(judged(202, kFast), kFast);
}

TEST_F(SentSpeedTest, UnknownWhenTheSessionWasTooShortOrEventsWereLost) {
  // Open, write and reopen come in one drain with no speed settled, and 0 means unknown.
  drain(9600, {kOpened, kWrote, kOpened}, 0);
  EXPECT_EQ(judged(0, kFast), 0);

  probe_session();
  // After lost events the judgement is 0, even with a fresh sample.
  judge_.lost_events();
  drain(kFast, {}, 100);
  EXPECT_EQ(judged(100, kFast), 0);
}

}  // namespace
