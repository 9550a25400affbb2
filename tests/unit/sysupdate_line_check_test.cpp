/*
 * Tests the byte check of wire lines. line_fault finds the first byte that would end, break or cut
 * a line, and check_lines turns a fault in any compiled line into a RefusedValue naming that
 * line's source. A fault has a kind and the byte offset where the terminal would go wrong. Texts
 * after MSG> or FI> end at a backquote, stored F>> texts end at the DEL before ECHO, and
 * double-byte characters whose second byte is a backquote are refused with the character named.
 */
#include "sysupdate/line_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kyr::sysupdate {

// Lets gtest print a LineFault as the number of its kind and its offset in failure output.
void PrintTo(const LineFault& fault, std::ostream* out) {
  *out << "kind " << static_cast<int>(fault.kind) << " at " << fault.at;
}

namespace {

using namespace std::string_literals;
using Kind = LineFault::Kind;
using Problem = RefusedValue::Problem;

// Shows each byte below 20 hex or from 7F up as <XX>, so control bytes and double-byte characters
// stay readable in traces.
std::string visible(std::string_view bytes) {
  std::string shown;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      shown += hex;
    } else {
      shown += byte;
    }
  }
  return shown;
}

// A line, whether it is a stored F>> line, and the fault expected, if any.
struct FaultCase {
  std::string line;
  bool stored;
  std::optional<LineFault> fault;
};

void expect_faults(const std::vector<FaultCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(visible(c.line) + (c.stored ? " (stored)" : ""));
    EXPECT_EQ(line_fault(c.line, c.stored), c.fault);
  }
}

// A tab inside a text is kept, a line with no text needs no backquote, the empty line passes, and
// a stored text of exactly kMaxStoredText bytes passes.
TEST(LineCheck, LinesTheTerminalReadsAsMeant) {
  expect_faults({
      {"1 MSG> hello` ECHO", false, std::nullopt},
      {"FI> ` ECHO", false, std::nullopt},                            // an empty SSID
      {"1E MSG> \xCC\xF5\xC2\xEB\xCE\xBB\xD6\xC3` ECHO", false, std::nullopt},  // 条码位置, GBK
      {"1 MSG> \xA4\xA4\xA4\xE5` ECHO", false, std::nullopt},          // 中文, Big5
      {"1 MSG> a\tb` ECHO", false, std::nullopt},
      {"FBUF20 0 0 W>F ECHO", false, std::nullopt},
      {"-5 2 W>F ECHO", false, std::nullopt},
      {"", false, std::nullopt},
      // Form texts run to the end of the stored text: a 60 there is text.
      {"F>> 0102 >X! S> Qty`x\x7F ECHO", true, std::nullopt},
      {"F>> O> A`B\x7F ECHO", true, std::nullopt},
      {"F>> : X 1 MSG> hi` ;\x7F ECHO", true, std::nullopt},
      {"F>> " + std::string(kMaxStoredText, 'a') + "\x7F ECHO", true, std::nullopt},
      {"F>> \x7F ECHO", true, std::nullopt},
  });
}

TEST(LineCheck, BytesThatEndOrBreakTheLine) {
  // The offset is where the byte sits: in 0 MSG> hello the CR follows seven bytes of prefix and
  // five of text, so it is at 12.
  expect_faults({
      {"0 MSG> hello\rFXSYS` ECHO", false, LineFault{Kind::carriage_return, 12}},
      {"FI> net\rFXSYS` ECHO", false, LineFault{Kind::carriage_return, 7}},
      {"1 MSG> a\nb` ECHO", false, LineFault{Kind::line_feed, 8}},
      {"FI> \0` ECHO"s, false, LineFault{Kind::nul, 4}},
      {"1 \0MSG> a` ECHO"s, false, LineFault{Kind::nul, 2}},
      {"F>> 0102 >X! S> Qty\r2000 FX4K\x7F ECHO", true, LineFault{Kind::carriage_return, 19}},
      {"F>> O> A\r\x7F ECHO", true, LineFault{Kind::carriage_return, 8}},
      {"F>> : X\n;\x7F ECHO", true, LineFault{Kind::line_feed, 7}},
      {"F>> \0\x7F ECHO"s, true, LineFault{Kind::nul, 4}},
      // The first of them counts.
      {"1 MSG> a\nb\rc` ECHO", false, LineFault{Kind::line_feed, 8}},
  });
}

TEST(LineCheck, DeleteByteOnlyClosesAStoredLine) {
  // Outside a stored line any DEL is a fault. A stored line is sound only when its first DEL is
  // the one right before ECHO, so the fault is at that first DEL, 8 and 5 here. With no DEL at
  // all, the line is unclosed at its length, 8.
  expect_faults({
      {"1 MSG> a\x7F` ECHO", false, LineFault{Kind::delete_byte, 8}},
      {"F>> : B \x7F ;\x7F ECHO", true, LineFault{Kind::delete_byte, 8}},
      {"F>> a\x7F\x7F ECHO", true, LineFault{Kind::delete_byte, 5}},
      {"F>> FRM ", true, LineFault{Kind::unclosed, 8}},
  });
}

TEST(LineCheck, BackquoteOnlyEndsATextOfMsgOrFi) {
  // A backquote other than the one before ECHO is a fault at its own offset, 8 in a`b. With lead
  // byte B8 at 7, the trail byte 60 at 8 closes the text early. A text without a closing backquote
  // is unclosed at the line's length.
  expect_faults({
      {"1 MSG> a`b` ECHO", false, LineFault{Kind::backquote, 8}},
      {"1 MSG> a` b` ECHO", false, LineFault{Kind::backquote, 8}},
      {"FI> my`net` ECHO", false, LineFault{Kind::backquote, 6}},
      // The second byte of a double-byte character ends the text there.
      {"1 MSG> \xB8\x60` ECHO", false, LineFault{Kind::backquote, 8}},          // 竊, GBK
      {"1 MSG> \xAA\x60\xB7\x4E` ECHO", false, LineFault{Kind::backquote, 8}},  // 注意, Big5
      {"FI> ab\xA4\x60` ECHO", false, LineFault{Kind::backquote, 7}},           // 亡, Big5
      // Outside any text.
      {"HEX ` ECHO", false, LineFault{Kind::backquote, 4}},
      {"1 MSG> abc ECHO", false, LineFault{Kind::unclosed, 15}},
      {"1 MSG>", false, LineFault{Kind::unclosed, 6}},
  });
}

TEST(LineCheck, StoredTextHoldsAtMost255Bytes) {
  // The fault is at 259, four bytes of F>> plus 255, the first byte past what may be stored,
  // however long the text runs.
  expect_faults({
      {"F>> " + std::string(kMaxStoredText + 1, 'a') + "\x7F ECHO", true, LineFault{Kind::too_long, 259}},
      {"F>> " + std::string(300, 'a') + "\x7F ECHO", true, LineFault{Kind::too_long, 259}},
  });
}

// ---- the check over compiled lines ----

UpdateLine message_line(std::wstring_view message) {
  // The source is sys.ini, the key [Message] 5 and the message itself, as check_lines reports
  // them.
  return {L"5 MSG> " + std::wstring(message) + L"` ECHO", Then::acknowledgement,
          {L"sys.ini", L"[Message] 5", std::wstring(message)}};
}

// Gives the refusal that check_lines throws, or nothing when all lines pass.
std::optional<RefusedValue> refusal(const UpdateLines& lines, CodePage cp) {
  try {
    check_lines(lines, cp);
  } catch (const RefusedValue& refused) {
    return refused;
  }
  return std::nullopt;
}

TEST(LineCheck, RefusalNamesTheCharacterWhoseSecondByteIsBackquote) {
  struct Case {
    std::wstring message;
    CodePage cp;
    std::optional<std::wstring> character;  // nothing: sent as it is
  };
  // In the given code page these characters carry a 60 trail byte. The refusal names that
  // character and keeps the whole message as its value.
  const std::vector<Case> cases = {
      {L"\u7ACA\u53D6", CodePage::gbk, L"\u7ACA"},   // 竊取
      {L"\u7E1B", CodePage::gbk, L"\u7E1B"},         // 縛
      {L"a\u4E63", CodePage::gbk, L"\u4E63"},        // 乣
      {L"\u6CE8\u610F\u4E8B\u9805", CodePage::big5, L"\u6CE8"},  // 注意事項
      {L"\u5E38", CodePage::big5, L"\u5E38"},        // 常
      {L"\u6DF1", CodePage::big5, L"\u6DF1"},        // 深
      {L"\u7BC0", CodePage::big5, L"\u7BC0"},        // 節
      {L"\u7E3D", CodePage::big5, L"\u7E3D"},        // 總
      {L"\u5BB3", CodePage::big5, L"\u5BB3"},        // 害
      {L"\u6B7B\u4EA1", CodePage::big5, L"\u4EA1"},  // 死亡
      // The same characters in the other code page carry no 60.
      {L"\u6CE8\u610F", CodePage::gbk, std::nullopt},
      {L"\u7ACA", CodePage::big5, std::nullopt},
      {L"\u4E2D\u6587", CodePage::big5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.message) + (c.cp == CodePage::big5 ? " Big5" : " GBK"));
    const auto refused = refusal({message_line(c.message)}, c.cp);
    if (!c.character) {
      EXPECT_FALSE(refused.has_value());
      continue;
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->problem, Problem::backquote_trail);
    EXPECT_EQ(refused->character, *c.character);
    EXPECT_EQ(refused->file, L"sys.ini");
    EXPECT_EQ(refused->key, L"[Message] 5");
    EXPECT_EQ(refused->value, c.message);
  }
}

TEST(LineCheck, RefusalNamesTheSourceOfTheFirstFaultyLine) {
  struct Case {
    UpdateLines lines;
    Problem problem;
    std::wstring key;
  };
  const UpdateLine fine = message_line(L"ok");
  const UpdateLine stored_long{L"F>> " + std::wstring(128, L'\u4E2D') + L"\x7F ECHO", Then::acknowledgement,
                               {L"FRM2.ini", L"appendix line 3", std::wstring(128, L'\u4E2D')}};
  // Each case reports the first faulty line, even when a later line also fails; the stored text of
  // 128 two-byte characters is 256 bytes.
  const std::vector<Case> cases = {
      {{fine, message_line(L"a`b")}, Problem::backquote, L"[Message] 5"},
      {{fine, message_line(L"a\x7F")}, Problem::delete_byte, L"[Message] 5"},
      {{message_line(L"hello\rFXSYS"), message_line(L"a`b")}, Problem::carriage_return, L"[Message] 5"},
      {{message_line(L"x\ny")}, Problem::line_feed, L"[Message] 5"},
      {{message_line(L"\0"s)}, Problem::nul, L"[Message] 5"},
      {{fine, stored_long}, Problem::line_too_long, L"appendix line 3"},  // 4 + 256 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.key));
    const auto refused = refusal(c.lines, CodePage::gbk);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->problem, c.problem);
    EXPECT_EQ(refused->key, c.key);
  }
  // 127 two-byte characters plus one a make 255 bytes, which pass, and a line without a source is
  // accepted.
  EXPECT_FALSE(refusal({fine, {L"F>> " + std::wstring(127, L'\u4E2D') + L"a\x7F ECHO"}}, CodePage::gbk));
}

}  // namespace
}  // namespace kyr::sysupdate
