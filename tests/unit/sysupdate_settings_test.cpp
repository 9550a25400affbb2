/*
 * Checks the settings compiler that turns sys.ini, file.ini, ip.ini and the user text into the
 * terminal lines of a system update. Small helpers parse INI text through a code page and pick
 * lines out of the result. The groups of tests cover address and port cells, the opening lines,
 * the system slots and messages, the user block and the network block. `compile` runs the whole
 * settings part through `settings_update_lines` and then `check_lines`. A value refused at either
 * stage reaches the caller as a `RefusedValue`.
 */
#include "sysupdate/settings_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sysupdate/line_check.h"

namespace kyr::sysupdate {
namespace {

using namespace std::string_literals;
using Problem = RefusedValue::Problem;

// Encodes the wide test text into bytes of the code page before parsing, so each test reads its
// INI the way a file saved in that code page would be read; GBK unless a case asks for Big5.
IniFile ini(std::wstring_view text, CodePage cp = CodePage::gbk) {
  return IniFile::parse(encode(text, cp), cp);
}

// Keeps only the text of each line and drops its `Then`, for tests that compare content but not
// pacing.
std::vector<std::wstring> texts(const UpdateLines& lines) {
  std::vector<std::wstring> result;
  for (const auto& line : lines) result.push_back(line.text);
  return result;
}

// `SCOPED_TRACE` takes narrow strings; UTF-8 keeps Chinese values readable in a failure message.
std::string show(std::wstring_view text) { return to_utf8(text); }

TEST(SettingsAddresses, IpToHexPutsTheLastOctetFirst) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"192.168.1.10", L"0A01A8C0"},
      {L"10.0.1", L"0001000A"},      // a missing octet is 0
      {L"", L"00000000"},
      {L"255.255.255.0", L"00FFFFFF"},
      {L"1.2.3.300", L"2C030201"},   // 12C: only the last two digits
      {L"1.2.3.4096", L"00030201"},
      {L"1.2.3.-1", L"FF030201"},    // as a 32-bit number, FFFFFFFF
      {L"1.2.3.4.5", L"04030201"},   // a fifth part is not read
      {L" 10.1x.a.&hA", L"0A00010A"},
      {L"1.2.3.99999999999999", L"FF030201"},  // no overflow, only the byte
  };
  // The trace names the address, so a failing row among the ten can be told apart.
  for (const auto& [address, hex] : cases) {
    SCOPED_TRACE(show(address));
    EXPECT_EQ(ip_to_hex(address), hex);
  }
}

// The cell is the remote port in hex with no padding, followed by the local port padded to four
// digits. For example, 80/8001 gives "50" + "1F41" = 501F41, and 0/0 gives "0" + "0000".
TEST(SettingsAddresses, PortCellHoldsRemoteAboveLocal) {
  struct Case {
    std::wstring remote, local, cell;
  };
  const std::vector<Case> cases = {
      {L"8000", L"8001", L"1F401F41"},
      {L"80", L"8001", L"501F41"},
      {L"8000", L"80", L"1F400050"},
      {L"", L"8001", L"01F41"},  // an empty REMOTE_PORT is the number 0
      {L"65535", L"65535", L"FFFFFFFF"},
      {L"0", L"0", L"00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.remote + L"/" + c.local));
    EXPECT_EQ(port_cell(c.remote, c.local), c.cell);
  }
}

// A port below 0 or above 65535 would not fit its 16-bit half. It is refused with the key of the
// side that overflows, whichever side that is.
TEST(SettingsAddresses, PortThatSpillsIntoTheOtherHalfIsRefused) {
  const std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> cases = {
      {L"65536", L"80", L"REMOTE_PORT"},
      {L"-1", L"80", L"REMOTE_PORT"},
      {L"80", L"70000", L"LOCAL_PORT"},
      {L"80", L"-5", L"LOCAL_PORT"},
  };
  for (const auto& [remote, local, key] : cases) {
    SCOPED_TRACE(show(remote + L"/" + local));
    // Reaching `ADD_FAILURE` means `port_cell` returned instead of throwing.
    try {
      port_cell(remote, local);
      ADD_FAILURE() << "accepted";
    } catch (const RefusedValue& refused) {
      EXPECT_EQ(refused.key, key);
      EXPECT_EQ(refused.problem, Problem::number_range);
    }
  }
}

// The definition of F>> is split over two lines. The first waits with `Then::pause`, and only the
// last two lines are acknowledged.
TEST(SettingsOpening, DefinesTheLineWordThenSwitchesToHex) {
  const UpdateLines expected = {
      {L": F>> FBUF 40 FF FILL 7F PARSE FBUF PACK$ ", Then::pause},
      {L"DUP C@ +=4 DUP >R I@ >FLASH R> I +! ; ECHO", Then::acknowledgement},
      {L"HEX FXSYS ECHO", Then::acknowledgement},
  };
  EXPECT_EQ(opening_lines(), expected);
  // Passing true gives the same lines as the default, so a terminal already reading hex gets no
  // extra "HEX".
  EXPECT_EQ(opening_lines(true), expected);
}

// The definition's numbers (40, FF, 7F) are hexadecimal: a terminal still
// reading decimal hears "HEX" first.
TEST(SettingsOpening, TerminalReadingDecimalIsToldHexFirst) {
  // With false, one "HEX ECHO" line comes before the three usual lines, making four in all.
  const UpdateLines lines = opening_lines(false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (UpdateLine{L"HEX ECHO", Then::acknowledgement}));
  EXPECT_EQ(UpdateLines(lines.begin() + 1, lines.end()), opening_lines(true));
}

// ---- system settings block ----

std::optional<std::wstring> slot_line(const UpdateLines& lines, wchar_t slot) {
  // A slot line ends in " <slot> W>F ECHO". The first such line is returned, or nullopt when the
  // slot was not sent, and `EXPECT_EQ` then compares the optional with the expected text.
  const std::wstring ending = std::wstring(L" ") + slot + L" W>F ECHO";
  for (const auto& line : lines)
    if (line.text.ends_with(ending)) return line.text;
  return std::nullopt;
}

// Slots 1, 4, 7 and F are never written here. The block ends with "0 4K>FLASH". With current year
// 2026 (7EA), the E default holds end year 7F4 (2036) above start year 7EA.
TEST(SettingsSlots, EmptyFilesGiveTheDefaultsInSlotOrder) {
  const std::vector<std::wstring> expected = {
      L"FBUF20 0 0 W>F ECHO", L"0 2 W>F ECHO",    L"0 3 W>F ECHO",    L"0 5 W>F ECHO",
      L"0 6 W>F ECHO",        L"0000 8 W>F ECHO", L"0000 9 W>F ECHO", L"200 A W>F ECHO",
      L"0000 B W>F ECHO",     L"352 C W>F ECHO",  L"9F6 D W>F ECHO",  L"07F407EA E W>F ECHO",
      L"0 4K>FLASH ECHO",
  };
  // Both INI files are empty, so every slot shows its default.
  const UpdateLines lines = system_settings_lines(ini(L""), ini(L""), 2026);
  EXPECT_EQ(texts(lines), expected);
  for (const auto& line : lines) EXPECT_EQ(line.then, Then::acknowledgement);
}

// The cases trace how each slot derives its value. SLEEP and SHUTDOWN are multiplied by 85:
// SLEEP=1 gives 55 (85), and SHUTDOWN=2 gives AA (170). A SLEEP that is negative, or a SHUTDOWN of
// 0, keeps its default. YEAR holds end over start; without a usable end year, the end is start+10,
// so YEAR=2020 gives 07EE (2030) over 07E4 (2020).
TEST(SettingsSlots, EachSlotFromItsKeys) {
  struct Case {
    std::wstring sys_ini, file_ini;
    wchar_t slot;
    std::wstring line;
  };
  // Slot 3 takes 25 as written, unless CODE25, CODE93 or CODABAR is given. Those set 1, 2 and 4,
  // any nonzero value counting: CODE25=1 with CODABAR=2 makes 5. BATCH, PRICE and AMO keep the low
  // byte of each number, second before first: 255,300 becomes 2C FF.
  const std::vector<Case> cases = {
      {L"[System]\nTS=T", L"", L'0', L"FBUF20 1 0 W>F ECHO"},
      {L"[System]\nTS=t", L"", L'0', L"FBUF20 0 0 W>F ECHO"},  // exactly "T"
      {L"[Message]\nTS=T", L"", L'0', L"FBUF20 1 0 W>F ECHO"},
      {L"[System]\nTS=S\n[Message]\nTS=T", L"", L'0', L"FBUF20 0 0 W>F ECHO"},
      {L"[Barcode]\nEAN=13", L"", L'2', L"13 2 W>F ECHO"},
      {L"[Barcode]\nEAN=7x", L"", L'2', L"7 2 W>F ECHO"},
      {L"[Barcode]\nEAN=79999999", L"", L'2', L"79999999 2 W>F ECHO"},
      {L"[Barcode]\n25=3", L"", L'3', L"3 3 W>F ECHO"},
      {L"[Barcode]\nCODE25=1\nCODE93=0\nCODABAR=2", L"", L'3', L"5 3 W>F ECHO"},
      {L"[Barcode]\nCODE25=0\nCODE93=1\n25=7", L"", L'3', L"2 3 W>F ECHO"},
      {L"[Barcode]\nCODE25=1\nCODE93=1\nCODABAR=1", L"", L'3', L"7 3 W>F ECHO"},
      {L"[System]\nZOL0=1", L"", L'5', L"1 5 W>F ECHO"},
      {L"[System]\nZOL0=01", L"", L'5', L"0 5 W>F ECHO"},
      {L"[System]\nZOL1=1", L"", L'6', L"1 6 W>F ECHO"},
      {L"", L"[Batch]\nBATCH=6", L'8', L"0006 8 W>F ECHO"},
      {L"", L"[Batch]\nBATCH=1,2", L'8', L"0201 8 W>F ECHO"},
      {L"", L"[Batch]\nBATCH=255,300", L'8', L"2CFF 8 W>F ECHO"},
      {L"", L"[Batch]\nPRICE=10,1", L'9', L"010A 9 W>F ECHO"},
      {L"", L"[Batch]\nQTY=6", L'A', L"206 A W>F ECHO"},
      {L"", L"[Batch]\nQTY=6,3", L'A', L"0306 A W>F ECHO"},
      {L"", L"[Batch]\nQTY=6,1", L'A', L"206 A W>F ECHO"},
      {L"", L"[Batch]\nAMO=3,4", L'B', L"0403 B W>F ECHO"},
      {L"[System]\nSLEEP=1", L"", L'C', L"55 C W>F ECHO"},
      {L"[System]\nSLEEP=-5", L"", L'C', L"352 C W>F ECHO"},
      {L"[System]\nSLEEP=1.5", L"", L'C', L"80 C W>F ECHO"},  // 127.5, half to even
      {L"[System]\nSLEEP=25264513", L"", L'C', L"7FFFFFD5 C W>F ECHO"},
      {L"[System]\nSHUTDOWN=0", L"", L'D', L"9F6 D W>F ECHO"},
      {L"[System]\nSHUTDOWN=2", L"", L'D', L"AA D W>F ECHO"},
      {L"[System]\nYEAR=2015,2030", L"", L'E', L"07EE07DF E W>F ECHO"},
      {L"[System]\nYEAR=2011,2030", L"", L'E', L"07EE07EA E W>F ECHO"},  // too early: this year
      {L"[System]\nYEAR=2020", L"", L'E', L"07EE07E4 E W>F ECHO"},
      {L"[System]\nYEAR=2020,2019", L"", L'E', L"07EE07E4 E W>F ECHO"},
      {L"[System]\nYEAR=32000,32767", L"", L'E', L"7FFF7D00 E W>F ECHO"},
  };
  // Both files are re-parsed for each case, and the trace shows their texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.sys_ini + L" | " + c.file_ini));
    EXPECT_EQ(slot_line(system_settings_lines(ini(c.sys_ini), ini(c.file_ini), 2026), c.slot),
              c.line);
  }
}

// `[System]` TS wins over `[Message]` TS, which is read only when `[System]` has none. With
// neither, the text is empty.
TEST(SettingsSlots, TsTextFallsBackToMessageSection) {
  EXPECT_EQ(ts_text(ini(L"[System]\nTS=T\n[Message]\nTS=S")), L"T");
  EXPECT_EQ(ts_text(ini(L"[Message]\nTS=T")), L"T");
  EXPECT_EQ(ts_text(ini(L"")), L"");
}

// Only message keys 0 to 63 with a non-empty value are sent, in numeric order and not in file
// order. Each key is written in hex (30 becomes 1E), and each text is closed by a backquote. The
// keys 64, TS and the empty 5 are skipped.
TEST(SettingsMessages, NonEmptyKeysZeroToSixtyThreeInOrder) {
  const IniFile sys_ini = ini(
      L"[Message]\n63=x\n5=\n0=first\n64=never\n30=\u6761\u7801\u4F4D\u7F6E\nTS=T\n10=a b");
  const UpdateLines lines = system_settings_lines(sys_ini, ini(L""), 2026);
  std::vector<std::wstring> messages;
  for (const auto& text : texts(lines))
    if (text.find(L" MSG> ") != std::wstring::npos) messages.push_back(text);
  const std::vector<std::wstring> expected = {
      L"0 MSG> first` ECHO",
      L"A MSG> a b` ECHO",
      L"1E MSG> \u6761\u7801\u4F4D\u7F6E` ECHO",
      L"3F MSG> x` ECHO",
  };
  EXPECT_EQ(messages, expected);
  // The messages come before the closing flash write of the system block.
  EXPECT_EQ(lines.back().text, L"0 4K>FLASH ECHO");
}

// ---- user block ----

std::vector<std::wstring> user_records(const UpdateLines& lines) {
  // Record lines are told from the rest of the block by their "##PWR ECHO" ending.
  std::vector<std::wstring> records;
  for (const auto& line : lines)
    if (line.text.ends_with(L" ##PWR ECHO")) records.push_back(line.text);
  return records;
}

// Record "1,1234,0,5,6" becomes the fourth and fifth fields packed as 0005 and 0006, then the
// third field (0), then the second in hex (1234 = 4D2), then the first. The first line of the
// ##PWR definition waits with `Then::pause`, and the block ends with "2000 4K>FLASH".
TEST(SettingsUsers, ExampleUserWithDefinitionAndFlashWrite) {
  const UpdateLines expected = {
      {L": ##PWR I@ DUP ROT SWAP ! CELL+ DUP ROT SWAP ! CELL+ ", Then::pause},
      {L"DUP ROT SWAP ! CELL+ DUP ROT SWAP ! CELL+ I! ; ECHO", Then::acknowledgement},
      {L"FBUFFF ECHO", Then::acknowledgement},
      {L"00050006 0 4D2 1 ##PWR ECHO", Then::acknowledgement},
      {L"2000 4K>FLASH ECHO", Then::acknowledgement},
  };
  EXPECT_EQ(user_lines(L"id,pwd,level,a,b\r\n1,1234,0,5,6\r\n", L",", L"\r\n"), expected);
}

// Fields are trimmed of spaces. The first three are 32-bit numbers (-1 gives FFFFFFFF), and the
// fourth and fifth keep 16 bits each (70000 = 11170 keeps 1170). Fractions round half to even, so
// 1.5 and 2.5 both give 2. "x" and an empty field give 0, and &h10 gives 10.
TEST(SettingsUsers, FieldsOfOneRecord) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"1", L"00000000 0 0 1 ##PWR ECHO"},
      {L"  7 , 8 ", L"00000000 0 8 7 ##PWR ECHO"},
      {L"1,2,3,4,5,6,7", L"00040005 3 2 1 ##PWR ECHO"},  // past the fifth: ignored
      {L"-1,0,0,65537,70000", L"00011170 0 0 FFFFFFFF ##PWR ECHO"},  // 16 bits each
      {L"2147483647,-2147483648", L"00000000 0 80000000 7FFFFFFF ##PWR ECHO"},
      {L"1.5,2.5,x,&h10", L"00100000 0 2 2 ##PWR ECHO"},
      {L"1,,3", L"00000000 3 0 1 ##PWR ECHO"},
  };
  for (const auto& [record, line] : cases) {
    SCOPED_TRACE(show(record));
    EXPECT_EQ(user_records(user_lines(L"header\n" + record, L",", L"\n")),
              std::vector<std::wstring>{line});
  }
}

// The first record is always a header and is never sent. Empty or blank records are skipped, and
// so is the empty piece after a trailing separator. An empty record separator leaves the whole
// text as the header, and an empty field separator leaves one field per record.
TEST(SettingsUsers, RecordsAfterTheHeader) {
  struct Case {
    std::wstring text, field_sep, record_sep;
    std::vector<std::wstring> records;
    bool block;
  };
  const std::vector<Case> cases = {
      {L"", L",", L"\r\n", {}, false},
      {L"   ", L",", L"\r\n", {}, false},  // the terminal keeps its users
      {L"header only", L",", L"\r\n", {}, true},
      {L"1,2\r\n3,4", L",", L"", {}, true},  // no record separator: one record, the header
      {L"h\r\n\r\n   \r\n2\t9", L"\t", L"\r\n", {L"00000000 0 9 2 ##PWR ECHO"}, true},
      {L"h;1,2;", L",", L";", {L"00000000 0 2 1 ##PWR ECHO"}, true},
      {L"h\r\n1,2", L"", L"\r\n", {L"00000000 0 0 1 ##PWR ECHO"}, true},  // one field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.text));
    const UpdateLines lines = user_lines(c.text, c.field_sep, c.record_sep);
    EXPECT_EQ(user_records(lines), c.records);
    // A block counts as sent when any line at all comes back, even with no record in it.
    EXPECT_EQ(!lines.empty(), c.block);
    if (c.block) {
      EXPECT_EQ(lines.back().text, L"2000 4K>FLASH ECHO");
    }
  }
}

// Records are counted from the first after the header. Record 253 (FD) is the last one stored, and
// the range check runs only on stored records.
TEST(SettingsUsers, OnlyTheFirst253RecordsAreStored) {
  std::wstring text = L"header";
  for (int i = 1; i <= 300; ++i) text += L"\r\n" + std::to_wstring(i);
  text += L",99999999999";  // beyond the limit: neither sent nor refused
  const auto records = user_records(user_lines(text, L",", L"\r\n"));
  ASSERT_EQ(records.size(), 253u);
  EXPECT_EQ(records.front(), L"00000000 0 0 1 ##PWR ECHO");
  EXPECT_EQ(records.back(), L"00000000 0 0 FD ##PWR ECHO");

  // An empty record counts towards the limit.
  std::wstring with_gap = L"header\r\n";
  // The empty record in the first place uses one of the 253 places, so records 2 to 253 go out:
  // 252 lines.
  for (int i = 2; i <= 254; ++i) with_gap += L"\r\n" + std::to_wstring(i);
  const auto gap_records = user_records(user_lines(with_gap, L",", L"\r\n"));
  ASSERT_EQ(gap_records.size(), 252u);
  EXPECT_EQ(gap_records.back(), L"00000000 0 0 FD ##PWR ECHO");
}

// ---- network block ----

constexpr std::wstring_view kNetwork =
    L"[12345]\n"
    L"LOCAL_IP=192.168.1.10\n"
    L"MASK=255.255.255.0\n"
    L"SSID=shop\n"
    L"[default]\n"
    L"SSID=other\n"
    L"KEY=secret\n"
    L"GATEWAY=192.168.1.1\n"
    L"DNS=8.8.8.8\n"
    L"REMOTE_IP=192.168.1.2\n"
    L"REMOTE_PORT=8000\n"
    L"LOCAL_PORT=8001\n"
    L"MASK=255.0.0.0\n"
    L"LOCAL_IP=10.0.0.1\n"
    L"[7]\n"
    L"LOCAL_IP=10.0.1\n"
    L"REMOTE_PORT=80\n"
    L"LOCAL_PORT=\n"
    L"GATEWAY=1.1.1.1\n";

// Keys come from the terminal's own section, falling back to `[default]`. The own SSID wins, while
// KEY, GATEWAY, DNS, REMOTE_IP and the ports come from the default section. 02080000 at offset 58
// does not depend on the file. The texts are sent by FI> after their FBUF lines, and each address
// is stored at its own offset.
TEST(SettingsNetwork, OwnSectionWithDefaultFallBacks) {
  const std::vector<std::wstring> expected = {
      L"FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO",
      L"FI> shop` ECHO",
      L"FBUF 24 + I! ECHO",
      L"FI> secret` ECHO",
      L"0A01A8C0 FBUF 44 + ! ECHO",
      L"00FFFFFF FBUF 48 + ! ECHO",
      L"0101A8C0 FBUF 4C + ! ECHO",
      L"08080808 FBUF 50 + ! ECHO",
      L"02080000 FBUF 58 + ! ECHO",
      L"0201A8C0 FBUF 5C + ! ECHO",
      L"1F401F41 FBUF 60 + ! ECHO",
      L"1000 DUP FX4K 4K>FLASH ECHO",
  };
  // The section is found by the terminal number, so 12345 selects `[12345]`.
  const UpdateLines lines = network_lines(ini(kNetwork), 12345, CodePage::gbk);
  EXPECT_EQ(texts(lines), expected);
  for (const auto& line : lines) EXPECT_EQ(line.then, Then::acknowledgement);
}

// No block is sent unless the own section has LOCAL_IP; `[Default]` alone or another number's
// section gives nothing. In the -1 case, a missing MASK is still sent as 00000000, and no port
// line goes out although REMOTE_PORT is set. For terminal 7, an empty own LOCAL_PORT takes 8001
// from `[default]`, while MASK stays 00000000.
TEST(SettingsNetwork, MissingKeysAndSections) {
  struct Case {
    std::wstring ip_ini;
    double term_id;
    std::vector<std::wstring> lines;
  };
  const std::vector<Case> cases = {
      // LOCAL_IP only in [Default] does not count.
      {L"[Default]\nLOCAL_IP=10.0.0.1\nSSID=x", 12345, {}},
      {L"[12345]\nLOCAL_IP=10.0.0.1", 54321, {}},
      {L"", -1, {}},
      // SSID empty everywhere, no KEY, MASK missing, LOCAL_PORT empty but
      // REMOTE_PORT set: only the lines that are always sent.
      {L"[-1]\nLOCAL_IP=10.0.1\nREMOTE_PORT=80",
       -1,
       {L"FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO", L"FI> ` ECHO",
        L"0001000A FBUF 44 + ! ECHO", L"00000000 FBUF 48 + ! ECHO", L"02080000 FBUF 58 + ! ECHO",
        L"1000 DUP FX4K 4K>FLASH ECHO"}},
      // An own LOCAL_PORT left empty falls back to [Default]; MASK does not.
      {std::wstring(kNetwork),
       7,
       {L"FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO", L"FI> other` ECHO",
        L"FBUF 24 + I! ECHO", L"FI> secret` ECHO", L"0001000A FBUF 44 + ! ECHO",
        L"00000000 FBUF 48 + ! ECHO", L"01010101 FBUF 4C + ! ECHO", L"08080808 FBUF 50 + ! ECHO",
        L"02080000 FBUF 58 + ! ECHO", L"0201A8C0 FBUF 5C + ! ECHO", L"501F41 FBUF 60 + ! ECHO",
        L"1000 DUP FX4K 4K>FLASH ECHO"}},
  };
  // The terminal number travels as a double, and `std::to_string` shows it in the trace with its
  // decimals.
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.ip_ini) + " for " + std::to_string(c.term_id));
    EXPECT_EQ(texts(network_lines(ini(c.ip_ini), c.term_id, CodePage::gbk)), c.lines);
  }
}

// The text is cut to 30 characters before it is checked, so the backquote after the cut never
// reaches the line. Fifteen Chinese characters are exactly 30 GBK bytes and pass whole; sixteen
// are refused as too long in the cases below.
TEST(SettingsNetwork, TextsKeepTheirFirstThirtyCharacters) {
  const std::wstring long_ssid = std::wstring(30, L'a') + L"`tail";  // "`" is never sent
  const std::wstring chinese_key(15, L'\u4E2D');                     // 30 bytes in GBK
  const UpdateLines lines = network_lines(
      ini(L"[1]\nLOCAL_IP=1.2.3.4\nSSID=" + long_ssid + L"\nKEY=" + chinese_key), 1, CodePage::gbk);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1].text, L"FI> " + std::wstring(30, L'a') + L"` ECHO");
  EXPECT_EQ(lines[3].text, L"FI> " + chinese_key + L"` ECHO");
}

// ---- the whole settings part of the update, as its bytes are checked ----

struct Files {
  // The raw text of each input, parsed later by `compile` in the chosen code page.
  std::wstring sys_ini, file_ini, ip_ini, user_txt;
};

// Every run uses terminal 12345 and year 2026. `check_lines` then tests the bytes of each line in
// the code page, so a refusal may come from the compiler or from that check.
UpdateLines compile(const Files& files, bool older_build = false, CodePage cp = CodePage::gbk) {
  const IniFile sys_ini = ini(files.sys_ini, cp);
  const IniFile file_ini = ini(files.file_ini, cp);
  const IniFile ip_ini = ini(files.ip_ini, cp);
  UpdateLines lines = settings_update_lines({.sys_ini = sys_ini,
                                             .file_ini = file_ini,
                                             .ip_ini = ip_ini,
                                             .user_text = files.user_txt,
                                             .term_id = 12345,
                                             .current_year = 2026,
                                             .cp = cp,
                                             .older_build = older_build});
  check_lines(lines, cp);
  return lines;
}

// FIELDS=9 and RECORD=59 are character codes for tab and ";", which is why the user text splits
// into the record 5,6. The order checked is: opening lines, then the network block at index 3,
// then the system block right after its flash write, then the messages, then the user definition,
// then the records.
TEST(SettingsUpdate, BlocksInTheirOrderWithTheSeparatorsOfFileIni) {
  const Files files{L"[Message]\n1=hello",
                    L"[File]\nFIELDS=9\nRECORD=59",
                    std::wstring(kNetwork),
                    L"name\tpwd;5\t6"};
  const auto lines = texts(compile(files));
  // Gives the index of a line, or the line count when the line is absent, so an absent line also
  // fails the order checks.
  const auto position = [&](std::wstring_view text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  EXPECT_EQ(position(L"HEX FXSYS ECHO"), 2);
  EXPECT_EQ(position(L"FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO"), 3);
  EXPECT_EQ(position(L"1000 DUP FX4K 4K>FLASH ECHO") + 1, position(L"FBUF20 0 0 W>F ECHO"));
  EXPECT_EQ(position(L"1 MSG> hello` ECHO") + 1, position(L"0 4K>FLASH ECHO"));
  EXPECT_EQ(position(L"0 4K>FLASH ECHO") + 1,
            position(L": ##PWR I@ DUP ROT SWAP ! CELL+ DUP ROT SWAP ! CELL+ "));
  EXPECT_EQ(lines.end()[-2], L"00000000 0 6 5 ##PWR ECHO");
  EXPECT_EQ(lines.back(), L"2000 4K>FLASH ECHO");
}

// The 12 lines of kNetwork's block are missing for the older build, which moves slot 0 up to index
// 3, right after the opening lines.
TEST(SettingsUpdate, OlderBuildHasNoNetworkBlock) {
  const Files files{L"", L"", std::wstring(kNetwork), L""};
  const UpdateLines newer = compile(files);
  const UpdateLines older = compile(files, true);
  ASSERT_EQ(newer.size(), older.size() + 12);
  EXPECT_EQ(texts(older)[3], L"FBUF20 0 0 W>F ECHO");
  // Nor does a network value of the older build's ip.ini stop its update.
  EXPECT_NO_THROW(compile({L"", L"", L"[12345]\nLOCAL_IP=1.2.3.4\nSSID=a`b", L""}, true));
}

// Each refusal names the file, the section and key the value was taken from, the value as written,
// and the problem. A KEY or REMOTE_PORT found through the fallback is named under `[Default]`.
// SLEEP=25264514 times 85 exceeds 2147483647. YEAR=32760 would give a default end of 32770. User
// lines are numbered from 1 after the header.
TEST(SettingsUpdate, UnsendableValuesAreRefusedBeforeAnyLine) {
  struct Case {
    Files files;
    CodePage cp;
    RefusedValue refused;
  };
  const std::wstring own = L"[12345]\nLOCAL_IP=10.0.0.1\n";
  const std::wstring users = L"id,pwd\r\n1,2\r\n3,4\r\n";
  const std::vector<Case> cases = {
      {{L"[Message]\n5=a`b", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[Message] 5", L"a`b", Problem::backquote}},
      {{L"", L"", own + L"SSID=my`net", L""}, CodePage::gbk,
       {L"ip.ini", L"[12345] SSID", L"my`net", Problem::backquote}},
      {{L"", L"", own + L"[Default]\nKEY=k`ey", L""}, CodePage::gbk,
       {L"ip.ini", L"[Default] KEY", L"k`ey", Problem::backquote}},
      {{L"", L"", own + L"SSID=" + std::wstring(16, L'\u4E2D'), L""}, CodePage::gbk,
       {L"ip.ini", L"[12345] SSID", std::wstring(16, L'\u4E2D'), Problem::too_long}},
      {{L"", L"", own + L"KEY=x" + std::wstring(29, L'\u9AD4'), L""}, CodePage::big5,
       {L"ip.ini", L"[12345] KEY", L"x" + std::wstring(29, L'\u9AD4'), Problem::too_long}},
      {{L"", L"", own + L"LOCAL_PORT=8001\n[Default]\nREMOTE_PORT=65536", L""}, CodePage::gbk,
       {L"ip.ini", L"[Default] REMOTE_PORT", L"65536", Problem::number_range}},
      {{L"[System]\nSLEEP=25264514", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[System] SLEEP", L"25264514", Problem::number_range}},
      {{L"[System]\nSHUTDOWN=" + std::wstring(200, L'9'), L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[System] SHUTDOWN", std::wstring(200, L'9'), Problem::number_range}},
      {{L"[Barcode]\nEAN=2147483648", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[Barcode] EAN", L"2147483648", Problem::number_range}},
      // The terminal reads the decimal text in hexadecimal.
      {{L"[Barcode]\nEAN=80000000", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[Barcode] EAN", L"80000000", Problem::number_range}},
      {{L"[Barcode]\n25=-123456789", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[Barcode] 25", L"-123456789", Problem::number_range}},
      {{L"[System]\nYEAR=2015,40000", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[System] YEAR", L"2015,40000", Problem::number_range}},
      {{L"[System]\nYEAR=32760", L"", L"", L""}, CodePage::gbk,  // its default end year
       {L"sys.ini", L"[System] YEAR", L"32760", Problem::number_range}},
      {{L"", L"[File]\nFIELDS=44\nRECORD=13,10", L"", users + L"5,6\r\n7,2147483648"},
       CodePage::gbk, {L"user.txt", L"user line 4 field 2", L"2147483648", Problem::number_range}},
      {{L"", L"[File]\nFIELDS=44\nRECORD=13,10", L"", users + L"5,2147483648\r\n"},
       CodePage::gbk, {L"user.txt", L"user line 3 field 2", L"2147483648", Problem::number_range}},
      {{L"", L"[File]\nFIELDS=44\nRECORD=13,10", L"", users + L"1,2,3,4,-2147483649"},
       CodePage::gbk, {L"user.txt", L"user line 3 field 5", L"-2147483649", Problem::number_range}},
  };
  // `compile` must throw before returning any lines. The expected file, key, value and problem are
  // compared field by field.
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.refused.key + L" = " + c.refused.value));
    try {
      compile(c.files, false, c.cp);
      ADD_FAILURE() << "accepted";
    } catch (const RefusedValue& refused) {
      EXPECT_EQ(refused.file, c.refused.file);
      EXPECT_EQ(refused.key, c.refused.key);
      EXPECT_EQ(refused.value, c.refused.value);
      EXPECT_EQ(refused.problem, c.refused.problem);
    }
  }
}

// The texts of MSG> and FI> go to the check of the update's bytes with the
// setting they came from: a value the terminal would read otherwise than the
// site meant it is refused under its own name.
TEST(SettingsUpdate, TextsTheTerminalWouldMisreadAreRefused) {
  struct Case {
    Files files;
    CodePage cp;
    RefusedValue refused;
  };
  const std::wstring own = L"[12345]\nLOCAL_IP=10.0.0.1\n";
  // A lone CR stays inside a value only in a file with CR LF line ends; in
  // one without, it ends the line.
  const std::wstring own_crlf = L"[12345]\r\nLOCAL_IP=10.0.0.1\r\n";
  // The `backquote_trail` cases name the character whose second byte in that code page is the
  // backquote. Whether a character has such a byte depends on the code page.
  const std::vector<Case> cases = {
      {{L"[Message]\r\n0=hello\rFXSYS\r\n", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[Message] 0", L"hello\rFXSYS", Problem::carriage_return}},
      {{L"", L"", own_crlf + L"SSID=net\rFXSYS\r\n", L""}, CodePage::gbk,
       {L"ip.ini", L"[12345] SSID", L"net\rFXSYS", Problem::carriage_return}},
      {{L"", L"", own + L"[Default]\nKEY=\0"s, L""}, CodePage::gbk,
       {L"ip.ini", L"[Default] KEY", L"\0"s, Problem::nul}},
      {{L"[Message]\n7=a\x7F", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[Message] 7", L"a\x7F", Problem::delete_byte}},
      {{L"[Message]\n9=\u7ACA\u53D6", L"", L"", L""}, CodePage::gbk,
       {L"sys.ini", L"[Message] 9", L"\u7ACA\u53D6", Problem::backquote_trail, L"\u7ACA"}},
      {{L"[Message]\n9=\u6CE8\u610F", L"", L"", L""}, CodePage::big5,
       {L"sys.ini", L"[Message] 9", L"\u6CE8\u610F", Problem::backquote_trail, L"\u6CE8"}},
      {{L"", L"", own + L"KEY=ab\u4EA1", L""}, CodePage::big5,
       {L"ip.ini", L"[12345] KEY", L"ab\u4EA1", Problem::backquote_trail, L"\u4EA1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.refused.key + L" = " + c.refused.value));
    try {
      compile(c.files, false, c.cp);
      ADD_FAILURE() << "accepted";
    } catch (const RefusedValue& refused) {
      EXPECT_EQ(refused.file, c.refused.file);
      EXPECT_EQ(refused.key, c.refused.key);
      EXPECT_EQ(refused.value, c.refused.value);
      EXPECT_EQ(refused.problem, c.refused.problem);
      // Only the `backquote_trail` cases set a character; the others compare an empty one.
      EXPECT_EQ(refused.character, c.refused.character);
    }
  }
  // Texts the terminal reads whole.
  EXPECT_NO_THROW(compile({L"[Message]\n1=\u4E2D\u6587\n2=a\tb", L"", own + L"SSID=\u4E2D\u6587", L""}, false,
                          CodePage::big5));
  // The same two characters that Big5 refuses pass in GBK, and a tab passes in either code page.
  EXPECT_NO_THROW(compile({L"[Message]\n1=\u6CE8\u610F", L"", L"", L""}, false, CodePage::gbk));
}

// Whether a token is a number the terminal reads after "HEX".
bool hex_number(std::wstring_view token) {
  // Accepts one optional minus and then uppercase hex digits only. An empty token, a lowercase
  // digit, a dot or a letter past F makes it false.
  if (token.starts_with(L'-')) token.remove_prefix(1);
  return !token.empty() && token.find_first_not_of(L"0123456789ABCDEF") == std::wstring_view::npos;
}

// The number cells of a line: the value of a slot, the four of a user, the
// cell stored into the network block.
std::vector<std::wstring> number_cells(std::wstring_view line) {
  // Only the first tokens of a line are numbers. Slot lines give two (value and slot), except slot
  // 0, whose first token is FBUF20. Record lines give four, and network store lines other than
  // FBUF lines give one. Every other line gives none.
  std::vector<std::wstring> tokens;
  for_each_piece(line, L" ", [&](std::wstring_view token) { tokens.emplace_back(token); });
  std::size_t count = 0;
  if (line.ends_with(L" W>F ECHO") && !line.starts_with(L"FBUF20")) count = 2;
  if (line.ends_with(L" ##PWR ECHO")) count = 4;
  if (line.ends_with(L" + ! ECHO") && !line.starts_with(L"FBUF")) count = 1;
  // `min` guards a line with fewer tokens than its count.
  return {tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(std::min(count, tokens.size()))};
}

// A fraction is rounded where the PC computes the cell, and refused where
// the value goes out as the site wrote it (EAN and 25): the terminal never
// receives a number it cannot read.
TEST(SettingsUpdate, EveryNumberCellIsAWholeNumber) {
  struct Case {
    Files files;
    std::optional<std::wstring> refused_key;
  };
  const std::wstring own = L"[12345]\nLOCAL_IP=10.0.0.1\n";
  const std::wstring users = L"id,pwd\r\n";
  const std::vector<Case> cases = {
      {{L"[Barcode]\nEAN=1.5", L"", L"", L""}, L"[Barcode] EAN"},
      {{L"[Barcode]\nEAN=0.25", L"", L"", L""}, L"[Barcode] EAN"},
      {{L"[Barcode]\nEAN=-2.5x", L"", L"", L""}, L"[Barcode] EAN"},
      {{L"[Barcode]\n25=3.5", L"", L"", L""}, L"[Barcode] 25"},
      {{L"[Barcode]\nEAN=2.0\n25=&h1F", L"", L"", L""}, std::nullopt},
      {{L"[Barcode]\nCODE25=0.5\nCODE93=1.5\nCODABAR=.1", L"", L"", L""}, std::nullopt},
      {{L"[System]\nSLEEP=1.5\nSHUTDOWN=0.3\nYEAR=2015.5,2030.5", L"", L"", L""}, std::nullopt},
      {{L"", L"[Batch]\nBATCH=1.5,2.5\nPRICE=.5\nQTY=1.5\nAMO=-1.5,300.7", L"", L""}, std::nullopt},
      {{L"", L"", own + L"LOCAL_PORT=80.5\nREMOTE_PORT=1.5\nMASK=255.255.255.0.5", L""}, std::nullopt},
      {{L"", L"[File]\nFIELDS=44\nRECORD=13,10", L"", users + L"1.5,2.5,-0.5,3.5,4.5"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.files.sys_ini + L" | " + c.files.file_ini + L" | " + c.files.ip_ini + L" | " +
                      c.files.user_txt));
    try {
      const UpdateLines lines = compile(c.files);
      // Fails when a refusal was expected but `compile` returned lines.
      EXPECT_FALSE(c.refused_key) << "accepted";
      for (const auto& line : lines) {
        for (const auto& cell : number_cells(line.text))
          EXPECT_TRUE(hex_number(cell)) << show(line.text);
      }
    } catch (const RefusedValue& refused) {
      // Stops the case when a value was refused though none should have been.
      ASSERT_TRUE(c.refused_key) << show(refused.key);
      EXPECT_EQ(refused.key, *c.refused_key);
      // A number out of range would carry another problem, so this pins the refusal to a fraction.
      EXPECT_EQ(refused.problem, Problem::not_whole);
    }
  }
}

}  // namespace
}  // namespace kyr::sysupdate
