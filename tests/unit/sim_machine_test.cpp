// The terminal model's interpreter: definitions that span lines, control
// flow, the return stack and KEY's raw transfer. The PC's own definitions
// (the upload's transfer and flash words, F>>, ##PWR) are built from these,
// so a fault here shows up as a wrong flash image or a missing "%".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/model/terminal.h"
#include "support/talk.h"

namespace {

using kyrsim::Terminal;

using kyrsim::testing::talk;

// One interpreter exchange: the lines sent in order and everything the terminal prints across all
// of them. The name becomes the test's suffix through the naming lambda at the end of the
// instantiation.
struct ReplyCase {
  const char* name;
  std::vector<std::string> lines;
  std::string reply;
};

class Interpreter : public testing::TestWithParam<ReplyCase> {};

// A fresh Terminal per case, so no definition, base or stack content carries over from another
// case.
TEST_P(Interpreter, Answers) {
  Terminal terminal;
  EXPECT_EQ(talk(terminal, GetParam().lines), GetParam().reply);
}

// ECHO answers "%" and "." prints a number followed by a space. In DefinitionSpansLines, the
// second line's ECHO runs only once ";" has closed the definition, giving "%". "3 TWICE ." then
// gives "6 ". True comparisons give -1. In UnderflowInsideAWordDropsTheLine, the rest of "P ECHO"
// is lost, so only the separate ECHO line answers. In CellsAreLittleEndian, hex 1234 is stored low
// byte 34 first.
INSTANTIATE_TEST_SUITE_P(
    Words, Interpreter,
    testing::Values(
        ReplyCase{"DefinitionSpansLines", {": TWICE DUP", "+ ; ECHO", "3 TWICE ."}, "%6 "},
        ReplyCase{"NumbersOnALaterLineAreCompiled", {": FIVE", "5 . ;", "FIVE"}, "5 "},
        ReplyCase{"IfElseThen", {": SIGN 0 < IF 1 ELSE 2 THEN . ;", "-5 SIGN 5 SIGN"}, "1 2 "},
        ReplyCase{"IfOpenAcrossLines", {": X IF 1 ", "ELSE 2 THEN . ;", "0 X 7 X"}, "2 1 "},
        ReplyCase{"ForRunsItsBodyNTimes", {": STARS FOR 42 TX! NEXT ;", "3 STARS"}, "***"},
        ReplyCase{"BeginAgainLeftByExit",
                  {": DOWN BEGIN DUP . 1- DUP 0 = IF DROP EXIT THEN AGAIN ;", "3 DOWN ECHO"},
                  "3 2 1 %"},
        ReplyCase{"BeginUntil", {": UP BEGIN 1+ DUP . DUP 3 = UNTIL DROP ;", "0 UP"}, "1 2 3 "},
        ReplyCase{"RFromInsideForTakesTheCount", {": F 5 FOR R> . EXIT NEXT ;", "F ECHO"}, "5 %"},
        ReplyCase{"ReturnStackCarriesNumbers", {"1 2 >R . R> ."}, "1 2 "},
        ReplyCase{"RedefinitionKeepsEarlierCallers", {": A 1 . ;", ": B A ;", ": A 2 . ;", "B A"}, "1 2 "},
        ReplyCase{"UnbalancedDefinitionIsDropped", {": BAD IF ;", "BAD ECHO"}, "%"},
        ReplyCase{"UnderflowInsideAWordDropsTheLine", {": P . ;", "P ECHO", "ECHO"}, "%"},
        ReplyCase{"PresetEmptiesTheStack", {"1 2 PRESET 3 . ."}, "3 "},
        ReplyCase{"DupdupMakesThreeCopies", {"7 DUPDUP . . ."}, "7 7 7 "},
        ReplyCase{"ComparisonsGiveForthFlags", {"1 2 < . 2 1 < . 3 3 = . 2 1 > ."}, "-1 0 -1 -1 "},
        ReplyCase{"ParseReadsTheLineUpToItsDelimiter",
                  {"HEX : SAY 7E PARSE FOR DUP C@ TX! 1+ NEXT DROP ;", "SAY hi there~ ECHO"},
                  "hi there%"},
        ReplyCase{"PackCountsTheString", {"HEX : P 7E PARSE FBUF PACK$ C@ . ;", "P abc~"}, "3 "},
        ReplyCase{"CellsAreLittleEndian", {"HEX 1234 FBUF ! FBUF C@ . FBUF 1+ C@ . FBUF @ ."}, "34 12 1234 "}),
    [](const testing::TestParamInfo<ReplyCase>& param_info) { return std::string(param_info.param.name); });

// SPIN loops with no way out. Neither the ECHO after it nor the later ECHO line gets an answer,
// yet the transcript still records all three lines.
TEST(InterpreterFaults, AWordThatNeverEndsHangsTheTerminalForGood) {
  Terminal terminal;
  EXPECT_EQ(talk(terminal, {": SPIN BEGIN AGAIN ;", "SPIN ECHO", "ECHO"}), "");
  EXPECT_TRUE(terminal.hung());
  EXPECT_EQ(terminal.transcript().size(), 3u);
}

// A transfer word the way the upload defines it: it acknowledges, then reads
// raw bytes into FBUF up to a 00 byte or FFF bytes, and acknowledges again.
class RawTransfer : public testing::Test {
 protected:
  // Two "%" in all: one from "HEX ECHO" and one from the "; ECHO" that ends UL1. The ECHO inside
  // the definition is compiled and not run. UL1 loops FFF times on KEY. A nonzero byte is stored
  // and the address advanced. A zero byte leaves early through R> PRESET ECHO EXIT.
  RawTransfer() {
    EXPECT_EQ(talk(terminal_, {"HEX ECHO", ": UL1 FBUFFF FBUF FFF ECHO FOR KEY DUP IF OVER C! ",
                               "1 + ELSE R> PRESET ECHO EXIT THEN NEXT PRESET ECHO ; ECHO"}),
              "%%");
  }
  // Bytes go straight to the terminal at its own speed, with no line splitting. All output pieces
  // are joined into one string.
  std::string send(const std::string& bytes) {
    terminal_.receive(bytes, terminal_.speed());
    std::string answer;
    for (const std::string& piece : terminal_.take_output()) answer += piece;
    return answer;
  }
  // One interpreter line per byte. TX! sends the byte back raw, so "%" or a number's text never
  // mixes into the result.
  std::string buffer_start(std::size_t count) {
    // The first bytes of FBUF, read back through the interpreter.
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
      bytes += send("FBUF " + std::to_string(i) + " + C@ TX!\r");
    }
    return bytes;
  }

  Terminal terminal_;
};

// CR and LF inside the block are stored like any other byte. The zero ends the transfer: it
// appears in the recorded block but not in FBUF, so the sixth byte reads FF.
TEST_F(RawTransfer, BytesUpToZeroAreTakenRawCrAndLfIncluded) {
  EXPECT_EQ(send("UL1\r"), "%");
  EXPECT_EQ(send(std::string("A\r\nB", 4)), "");
  EXPECT_EQ(send(std::string("\x7F\x00", 2)), "%");
  EXPECT_EQ(send("ECHO\r"), "%");
  EXPECT_EQ(terminal_.transcript().back(), "ECHO") << "raw bytes never form a line";
  EXPECT_EQ(terminal_.blocks(), std::vector<std::string>{std::string("A\r\nB\x7F\x00", 6)});
  EXPECT_EQ(buffer_start(6), std::string("A\r\nB\x7F\xFF", 6));
}

// 12 bytes: "UL1\r" (4), "XY\0" (3) and "ECHO\r" (5). The length is given because the literal
// holds a NUL. The three "%" come from UL1's start, the zero and the ECHO line.
TEST_F(RawTransfer, ALineAndItsBlockInOneReadStillSplitWhereTheWordsSay) {
  EXPECT_EQ(send(std::string("UL1\rXY\x00" "ECHO\r", 12)), "%%%");
  EXPECT_EQ(buffer_start(3), "XY\xFF");
}

// 0xFFF is 4095 bytes with no zero. The loop runs out, and the final PRESET ECHO gives the single
// "%".
TEST_F(RawTransfer, EndsAfterFffBytesWithoutAZero) {
  EXPECT_EQ(send("UL1\r"), "%");
  EXPECT_EQ(send(std::string(0xFFF, 'z')), "%");
  EXPECT_EQ(send("ECHO\r"), "%");
  EXPECT_EQ(terminal_.blocks().front().size(), 0xFFFu);
}

}  // namespace
