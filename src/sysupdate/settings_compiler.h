// The terminal's settings as lines: the update's opening definitions, the
// network block from ip.ini, the system settings block from sys.ini and
// file.ini, and the user block from user.txt. Everything is compiled before
// anything is sent; a value that would overflow what the terminal stores
// throws RefusedValue and no line comes out at all. The lines that carry a
// text (MSG>, FI>) name its setting, so that the check of their bytes
// (sysupdate/line_check.h) can refuse it the same way.
//
// Every number cell is a whole number the terminal can read. Numbers that
// reach the terminal as numbers of their own must fit a signed 32-bit cell:
// EAN and the older key 25 (their decimal text, which the terminal reads in
// hexadecimal after "HEX"; a fraction such as "1.5" is no number to it and is
// refused, not rounded), SLEEP and SHUTDOWN (× 85), the YEAR cell (end year
// in the upper half, so at most 32767), the port cell (each port 0 to 65535,
// one half of the cell each) and the five fields of a user; those are rounded
// to whole numbers. Parts that are sent only as their last hexadecimal digits
// (address octets, the batch slots) are not numbers of their own and are
// never refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/ini.h"
#include "platform/text.h"
#include "sysupdate/update_lines.h"

namespace kyr::sysupdate {

// A dotted address as the terminal stores it: eight hex digits, last octet
// first ("192.168.1.10" is "0A01A8C0"). A missing octet is 0; of a larger one
// only the last two hex digits count.
std::wstring ip_to_hex(std::wstring_view address);

// The port cell: REMOTE_PORT in hex, then LOCAL_PORT in exactly four hex
// digits ("8000", "80" is "1F400050"; an empty REMOTE_PORT is "0").
// Throws RefusedValue (ip.ini, REMOTE_PORT or LOCAL_PORT) for a port outside
// 0 to 65535: it would spill into the other half of the cell.
std::wstring port_cell(std::wstring_view remote_port, std::wstring_view local_port);

// The update's first lines: the form-line storing word F>> (two lines, the
// first followed by the pause) and "HEX FXSYS ECHO". The definition's
// numbers are hexadecimal: a terminal that does not read hexadecimal yet
// (the start-up, which leaves it so, was skipped) is told "HEX ECHO" first.
UpdateLines opening_lines(bool reads_hex = true);

// The network block for the terminal `term_id` (its section of ip.ini, with
// [Default] filling the keys that may fall back); no lines when the
// terminal's own section has no LOCAL_IP. The code page measures SSID and KEY.
UpdateLines network_lines(const IniFile& ip_ini, double term_id, CodePage cp);

// [System] TS of sys.ini, or [Message] TS when that is empty: the text that
// selects the terminal's Traditional-Chinese texts (slot 0 and the forms).
std::wstring ts_text(const IniFile& sys_ini);

// The system settings block: slots 0, 2, 3, 5, 6, 8 to E, the messages 0 to
// 63 that are not empty, and "0 4K>FLASH ECHO". An empty or early YEAR starts
// at `current_year`.
UpdateLines system_settings_lines(const IniFile& sys_ini, const IniFile& file_ini,
                                  int current_year);

// The user block from user.txt's text: the ##PWR definition, "FBUFFF ECHO",
// one line per non-empty record among the first 253 after the header, and
// "2000 4K>FLASH ECHO". No lines when the text is only spaces, so that the
// terminal keeps the users it has. A field that does not fit is refused as
// "user line N field M": N counts the records after the header from 1, M the
// fields from 1, as the site reads its file. With an empty field separator a
// record is one field and the others are 0.
UpdateLines user_lines(std::wstring_view user_text, std::wstring_view field_sep,
                       std::wstring_view record_sep);

struct SettingsSources {
  const IniFile& sys_ini;
  const IniFile& file_ini;
  const IniFile& ip_ini;
  std::wstring_view user_text;  // empty when user.txt is missing
  double term_id = -1;
  int current_year = 2012;
  CodePage cp = CodePage::gbk;
  bool older_build = false;  // termlink: no network block, ip.ini is not read
  bool reads_hex = true;     // the terminal reads hexadecimal numbers already
};

// Everything the update sends before the forms, in its order: opening,
// network, system settings, users. The separators of user.txt come from
// [File] FIELDS and RECORD of file.ini.
UpdateLines settings_update_lines(const SettingsSources& sources);

}  // namespace kyr::sysupdate
