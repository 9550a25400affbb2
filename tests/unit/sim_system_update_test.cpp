// A whole system update, compiled from a site's settings files by the
// program's own compilers and sent line by line to the terminal model: every
// line must be understood and acknowledged as the sender expects, and what
// the terminal stores (and shows in its dump) must be what the files say.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"
#include "sim/model/terminal.h"
#include "support/talk.h"
#include "sysupdate/form_list.h"
#include "sysupdate/settings_compiler.h"

namespace {

using kyr::CodePage;
using kyr::IniFile;
using kyr::sysupdate::FormFile;
using kyr::sysupdate::Then;
using kyr::sysupdate::UpdateLines;
using kyrsim::Terminal;

// Every text sent and every expected text is in GBK.
constexpr CodePage kCp = CodePage::gbk;
// Matches the [12345] section of kIpIni, so that section's local address, mask and port apply.
constexpr double kTermId = 12345;

std::string gbk(std::wstring_view text) { return kyr::encode(text, kCp); }
IniFile ini(std::wstring_view text) { return IniFile::parse(gbk(text), kCp); }

struct FormSource {
  FormFile file;
  std::wstring text;
};

struct Site {
  std::wstring sys_ini, file_ini, ip_ini, user_txt;
  std::vector<FormSource> forms;
};

const std::wstring kFileIni =
    L"[File]\r\nDATA=main.txt,goods.txt,staff.txt\r\nFIELDS=44\r\nRECORD=13,10\r\n"
    L"[Batch]\r\nBATCH=3,1\r\nQTY=6,3\r\n";

// YEAR 2015,2030 becomes slot E = 0x7EE07DF (0x7EE = 2030, 0x7DF = 2015). Message 5 has no text.
const std::wstring kSysIni =
    L"[System]\r\nZOL0=1\r\nSLEEP=5\r\nYEAR=2015,2030\r\n"
    L"[Barcode]\r\nEAN=1\r\nCODE25=1\r\nCODE93=0\r\nCODABAR=2\r\n"
    L"[Message]\r\n0=\u6B22\u8FCE\r\n5=\r\n30=\u8BF7\u626B\u63CF\r\n63=x\r\n";

const std::wstring kIpIni =
    L"[Default]\r\nSSID=Store WLAN\r\nKEY=pass word\r\nGATEWAY=192.168.1.1\r\nDNS=8.8.8.8\r\n"
    L"REMOTE_IP=192.168.1.2\r\nREMOTE_PORT=8000\r\n"
    L"[12345]\r\nLOCAL_IP=192.168.1.10\r\nMASK=255.255.255.0\r\nLOCAL_PORT=8001\r\n";

// A header, two users, an empty record (skipped), a user whose fourth field
// fills the top half of its cell.
const std::wstring kUserTxt = L"No,Pwd,Level,A,B\r\n1,1234,0,5,6\r\n2,,3\r\n\r\n7,99,1,65535,1\r\n";

// Form 1. The lines after [Events] reach the terminal's program area, as ": HELLO 1 ;" shows in
// the dump tests.
const FormSource kMenu = {{1, L"FRM1.ini"},
                          L"[Form]\r\nTYPE=MENU\r\nFONT=16\r\nSCR01=1,1,\"\u4E3B\u83DC\u5355\"\r\n"
                          L"TXT01=3,1,\"Count\"\r\nTXT02=4,1,\"Receive\"\r\n"
                          L"[Events]\r\nOK=2,12\r\nESC=EXE\r\n"
                          L"!@@)$!!$$\r\n\\ a comment\r\n: HELLO 1 ;\r\n"};

// Form 12, which the update files under C in hexadecimal.
const FormSource kEntry = {{12, L"FRM12.ini"},
                           L"[Form]\r\nTYPE=FORM\r\nFONT=24\r\nSCR01=1,1,\"\u5165\u5E93\"\r\n"
                           L"TXT01=2,1,\"\u8D27\u53F7\",goods.txt,13\r\nTXT02=3,1,\"Qty\",3,6\r\n"
                           L"DAT01=1,2,3\r\nMOV01=1,2\r\n"
                           L"[Options]\r\nOPT1=A,B,C\r\n"
                           L"[Events]\r\nDUPLICATE=1\r\nESC=1,2\r\nBARCODE=5,1\r\nSCAN=NEXT\r\nCLS=1,2\r\n"
                           L"DATETIME=0\r\nF1F2=1\r\n"};

const Site kSite = {kSysIni, kFileIni, kIpIni, kUserTxt, {kMenu, kEntry}};

// Everything the update sends, in its order.
UpdateLines update_lines(const Site& site) {
  const IniFile sys_ini = ini(site.sys_ini);
  const IniFile file_ini = ini(site.file_ini);
  const IniFile ip_ini = ini(site.ip_ini);
  // Order matters: first the settings lines, then I, J and K set for the form area, then each
  // form's compiled lines, then the closing line.
  UpdateLines lines = kyr::sysupdate::settings_update_lines({.sys_ini = sys_ini,
                                                             .file_ini = file_ini,
                                                             .ip_ini = ip_ini,
                                                             .user_text = site.user_txt,
                                                             .term_id = kTermId,
                                                             .current_year = 2026,
                                                             .cp = kCp,
                                                             .older_build = false});
  lines.push_back({L"4000 I! 3000 J! 4000 K! ECHO"});
  // The data file names come from [File] DATA.
  const kyr::sysupdate::FormContext context{.ts = kyr::sysupdate::ts_text(sys_ini),
                                             .data_names = file_ini.get(L"File", L"DATA"),
                                             .cp = kCp,
                                             .mov_series = true};
  for (const FormSource& form : site.forms) {
    for (auto& line : kyr::sysupdate::compile_form_file(form.file, form.text, context)) lines.push_back(line);
  }
  lines.push_back({L"TMSGCLS TOK ECHO"});
  return lines;
}

// Sends the lines as the sender does; each acknowledged line must get its
// "%", and the first half of a definition nothing.
void run_update(Terminal& terminal, const UpdateLines& lines) {
  for (const auto& line : lines) {
    SCOPED_TRACE(kyr::to_utf8(line.text));
    // SCOPED_TRACE names the failing line in UTF-8.
    EXPECT_EQ(kyrsim::testing::talk(terminal, {gbk(line.text)}), line.then == Then::acknowledgement ? "%" : "");
  }
}

// The texts the form lines asked F>> to store, per form, as the PC sent them.
std::vector<std::pair<std::int64_t, std::vector<std::string>>> sent_forms(const UpdateLines& lines) {
  // Rebuilds the expected forms from the sender's own lines. Texts between "F>> " and "\x7F ECHO"
  // collect until an "F>0 n FRM+ ECHO" line files them under n, read as hex. std::exchange empties
  // the list for the next form. For example, "F>0 C FRM+ ECHO" yields "C", which is 12.
  std::vector<std::pair<std::int64_t, std::vector<std::string>>> forms;
  std::vector<std::string> texts;
  const std::wstring store = L"F>> ", stored_end = L"\x7F ECHO", file_end = L" FRM+ ECHO";
  for (const auto& line : lines) {
    const std::wstring& text = line.text;
    if (text.starts_with(store) && text.ends_with(stored_end)) {
      texts.push_back(gbk(text.substr(store.size(), text.size() - store.size() - stored_end.size())));
    } else if (text.starts_with(L"F>0 ") && text.ends_with(file_end)) {
      forms.emplace_back(std::stoll(text.substr(4, text.size() - 4 - file_end.size()), nullptr, 16),
                         std::exchange(texts, {}));
    }
  }
  return forms;
}

Terminal updated_terminal(const Site& site) {
  Terminal terminal;
  // The start-up's id query leaves the terminal reading hexadecimal.
  kyrsim::testing::talk(terminal, {"1 'E ! DECIMAL ID . HEX D TX! 'E0"});
  run_update(terminal, update_lines(site));
  return terminal;
}

TEST(SimSystemUpdate, EveryLineIsUnderstoodAndAcknowledged) {
  const Terminal terminal = updated_terminal(kSite);
  // An empty list means every word of every line was known to the model.
  EXPECT_EQ(terminal.unknown_words(), std::vector<std::string>{});
  EXPECT_FALSE(terminal.hung());
}

TEST(SimSystemUpdate, SettingsAndMessagesAreStoredBySlot) {
  const Terminal terminal = updated_terminal(kSite);
  // Slot E holds the year range 2030 and 2015.
  const std::map<std::int64_t, std::int64_t> slots = {
      {0x0, 0},     {0x2, 1},     {0x3, 5},     {0x5, 1},     {0x6, 0},     {0x8, 0x103},
      {0x9, 0},     {0xA, 0x306}, {0xB, 0},     {0xC, 0x1A9}, {0xD, 0x9F6}, {0xE, 0x7EE07DF}};
  EXPECT_EQ(terminal.settings(), slots);
  // The empty message 5 is not stored. Keys 30 and 63 are decimal in the file and appear as 0x1E
  // and 0x3F.
  const std::map<std::int64_t, std::string> messages = {
      {0x0, gbk(L"\u6B22\u8FCE")}, {0x1E, gbk(L"\u8BF7\u626B\u63CF")}, {0x3F, "x"}};
  EXPECT_EQ(terminal.messages(), messages);
}

TEST(SimSystemUpdate, NetworkAndUserBlocksDecodeToTheFilesValues) {
  const Terminal terminal = updated_terminal(kSite);
  kyrsim::NetworkBlock network;
  network.ssid = "Store WLAN";
  network.key = "pass word";
  network.local_ip = 0x0A01A8C0;
  network.mask = 0x00FFFFFF;
  network.gateway = 0x0101A8C0;
  network.dns = 0x08080808;
  network.remote_ip = 0x0201A8C0;
  network.port = 0x1F401F41;
  EXPECT_EQ(terminal.network(), network);
  // The header and the blank record give no user. Password 1234 is 0x4D2, fields 5 and 6 become
  // 0x00050006, and 65535 and 1 become 0xFFFF0001.
  const std::vector<kyrsim::User> users = {
      {1, 0x4D2, 0, 0x00050006}, {2, 0, 3, 0}, {7, 0x63, 1, 0xFFFF0001}};
  EXPECT_EQ(terminal.users(), users);
}

TEST(SimSystemUpdate, FormsAreFiledUnderTheirNumbersAndTheProgramAreaHoldsThemAll) {
  const Terminal terminal = updated_terminal(kSite);
  // Compares against what the sender's lines asked to store, not a hand-written list. The program
  // area must hold every form's texts in form order.
  const auto forms = sent_forms(update_lines(kSite));
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(terminal.forms(), forms);
  std::vector<std::string> program;
  for (const auto& [number, texts] : forms) program.insert(program.end(), texts.begin(), texts.end());
  EXPECT_EQ(terminal.form_program(), program);
}

TEST(SimSystemUpdate, DumpShowsTheBlocksAfterTheMessages) {
  const Terminal terminal = updated_terminal(kSite);
  const std::string dump = terminal.dump();
  const std::string expected =
      "message.3F=x\n"
      "network.ssid=Store WLAN\n"
      "network.key=pass word\n"
      "network.local_ip=0A01A8C0\n"
      "network.mask=00FFFFFF\n"
      "network.gateway=0101A8C0\n"
      "network.dns=08080808\n"
      "network.remote_ip=0201A8C0\n"
      "network.port=1F401F41\n"
      "user.1=1 4D2 0 50006\n"
      "user.2=2 0 3 0\n"
      "user.3=7 63 1 FFFF0001\n"
      "program=FINIT 1 FTYPE! THZK16\n";
  // The network and user entries come after the last message, and the program area's first entry
  // follows them.
  EXPECT_NE(dump.find(expected), std::string::npos) << dump;
  // The program area comes whole before the forms FRM+ filed.
  EXPECT_NE(dump.find("program=FRM \nform.1=FINIT 1 FTYPE! THZK16\n"), std::string::npos) << dump;
}

// The next update without network settings, users or forms rebuilds only
// what it writes: the form program area is empty again, the network and
// user blocks keep what the first update stored.
TEST(SimSystemUpdate, ALaterUpdateRebuildsTheProgramAreaAndKeepsBlocksItDoesNotWrite) {
  Terminal terminal = updated_terminal(kSite);
  // Empty ip and user texts and no forms.
  run_update(terminal, update_lines({kSysIni, kFileIni, L"", L"", {}}));
  EXPECT_TRUE(terminal.form_program().empty());
  EXPECT_TRUE(terminal.forms().empty());
  EXPECT_EQ(terminal.users().size(), 3u);
  ASSERT_TRUE(terminal.network().has_value());
  EXPECT_EQ(terminal.network()->ssid, "Store WLAN");
  const std::string dump = terminal.dump();
  EXPECT_EQ(dump.find("program="), std::string::npos);
  EXPECT_EQ(dump.find("form."), std::string::npos);
}

TEST(SimSystemUpdate, BlocksNeverWrittenAreNotShown) {
  // No [12345] section, a user text of spaces and only the menu form. The menu's last program
  // line, ": HELLO 1 ;", directly precedes form 1 in the dump.
  const Terminal terminal = updated_terminal({kSysIni, kFileIni, L"[99]\r\nLOCAL_IP=10.0.0.1\r\n", L"  ", {kMenu}});
  EXPECT_FALSE(terminal.network().has_value());
  EXPECT_TRUE(terminal.users().empty());
  const std::string dump = terminal.dump();
  EXPECT_EQ(dump.find("network."), std::string::npos);
  EXPECT_EQ(dump.find("user."), std::string::npos);
  EXPECT_NE(dump.find("program=: HELLO 1 ;\nform.1="), std::string::npos) << dump;
}

}  // namespace
