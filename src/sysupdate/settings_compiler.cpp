/*
 * Turns sys.ini, ip.ini, file.ini and the user text into the terminal lines of a settings update,
 * in a fixed order: the opening lines, the network block (left out for the older build), the
 * system settings block with its messages, then the user block. Each value is read as a Setting
 * that keeps its file, "[Section] Key" name and raw text, so that a number out of range throws
 * RefusedValue pointing at that value. Numbers go out as hexadecimal text, and every block ends in
 * a 4K>FLASH line that writes the buffer it filled.
 */
#include "sysupdate/settings_compiler.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/numbers.h"
#include "session/data_settings.h"

namespace kyr::sysupdate {
namespace {

using Problem = RefusedValue::Problem;

// One value with the names the site knows it by, so that a refusal can point
// at it.
struct Setting {
  std::wstring file;  // "sys.ini"
  std::wstring key;   // "[System] SLEEP"
  std::wstring value;
};

// Throwing keeps the callers' range checks to one line each; nothing after a refusal is compiled.
[[noreturn]] void refuse_value(const Setting& setting, Problem problem) {
  throw RefusedValue{setting.file, setting.key, setting.value, problem};
}

Setting read_setting(const IniFile& ini, std::wstring file, std::wstring_view section,
                     std::wstring_view key) {
  // The name reads like "[System] SLEEP", as a refusal shows it to the site.
  std::wstring name = L"[" + std::wstring(section) + L"] " + std::wstring(key);
  return {std::move(file), std::move(name), ini.get(section, key)};
}

Setting sys_setting(const IniFile& sys_ini, std::wstring_view section, std::wstring_view key) {
  return read_setting(sys_ini, L"sys.ini", section, key);
}

void append(UpdateLines& lines, UpdateLines more) {
  lines.insert(lines.end(), std::make_move_iterator(more.begin()),
               std::make_move_iterator(more.end()));
}

constexpr double int32_min = -2147483648.0;
constexpr double int32_max = 2147483647.0;

// A number as the terminal's hexadecimal words take it: rounded half to even
// to a whole number, refused when it does not fit a signed 32-bit cell.
std::int64_t whole_number(const Setting& setting, double value, double low = int32_min,
                          double high = int32_max) {
  // Half to even: 2.5 becomes 2 and 3.5 becomes 4; the NOT form also refuses NaN, since every
  // comparison with it is false.
  const double whole = round_half_even(value);
  if (!(whole >= low && whole <= high)) refuse_value(setting, Problem::number_range);
  return static_cast<std::int64_t>(whole);
}

// The last two hex digits of a number of any size: only that byte is sent, so
// nothing here can overflow.
std::wstring low_byte_hex(double value) {
  // fmod keeps the sign of its first argument, so -1 gives -1 and the next line turns it into 255
  // (FF); 300 gives 44 (2C).
  double byte = std::fmod(round_half_even(value), 256.0);
  if (byte < 0) byte += 256;
  return last_digits(hex_text(static_cast<std::int64_t>(byte)), 2);
}

// ---- network block ----

constexpr std::size_t text_field_chars = 30;

LineSource source_of(const Setting& setting) { return {setting.file, setting.key, setting.value}; }

// The first 30 characters of SSID or KEY, as FI> stores them: more than 30
// bytes would run into the next field.
std::wstring text_field(const Setting& setting, CodePage cp) {
  // The cut counts characters, but FI> counts bytes: 20 GBK characters pass the cut yet encode to
  // 40 bytes and are refused.
  std::wstring text = setting.value.substr(0, text_field_chars);
  if (encoded_length(text, cp) > text_field_chars) refuse_value(setting, Problem::too_long);
  return text;
}

UpdateLine text_line(std::wstring_view text, const Setting& setting) {
  return {L"FI> " + std::wstring(text) + L"` ECHO", Then::acknowledgement, source_of(setting)};
}

std::int64_t port_number(const Setting& setting) {
  return whole_number(setting, number_value(setting.value), 0, 65535);
}

std::wstring port_cell(const Setting& remote, const Setting& local) {
  // The remote port's digits come first and the local port's last four follow, so the remote port
  // takes the upper half of the cell and the local port the lower.
  return hex_text(port_number(remote)) + last_digits(hex_text(port_number(local)), 4);
}

class NetworkSection {
 public:
  // The section is named by the terminal number as decimal text.
  NetworkSection(const IniFile& ip_ini, double term_id)
      : ip_ini_(ip_ini), section_(decimal_text(term_id)) {}

  Setting own(std::wstring_view key) const {
    return read_setting(ip_ini_, L"ip.ini", section_, key);
  }
  // An empty value in the terminal's own section, and a missing key, fall back to [Default].
  Setting falling_back(std::wstring_view key) const {
    Setting setting = own(key);
    return setting.value.empty() ? read_setting(ip_ini_, L"ip.ini", L"Default", key) : setting;
  }

 private:
  const IniFile& ip_ini_;
  std::wstring section_;
};

// ---- system settings block ----

UpdateLine slot_line(std::wstring_view value, wchar_t slot) {
  return {std::wstring(value) + L" " + slot + L" W>F ECHO"};
}

// EAN and the older key 25 go out as decimal text, which the terminal, after
// "HEX", reads as hexadecimal digits: that reading must fit its cell, and a
// fraction ("1.5") is no number to the terminal at all.
std::wstring decimal_setting(const Setting& setting) {
  const double number = number_value(setting.value);
  // "1.5" is refused here; the decimal text then has at most 8 digits, and 8 digits starting with
  // 8 or 9 are read as hex 80000000 or more, past a signed cell; a leading minus is not counted.
  if (number != std::trunc(number)) refuse_value(setting, Problem::not_whole);
  const std::wstring text = decimal_text(number);
  std::wstring_view digits = text;
  if (digits.starts_with(L'-')) digits.remove_prefix(1);
  if (digits.size() > 8 || (digits.size() == 8 && digits.front() >= L'8'))
    refuse_value(setting, Problem::number_range);
  return text;
}

std::wstring symbologies(const IniFile& sys_ini) {
  const std::wstring code25 = sys_ini.get(L"Barcode", L"CODE25");
  // Without CODE25 the older key 25 is sent as it stands.
  if (code25.empty()) return decimal_setting(sys_setting(sys_ini, L"Barcode", L"25"));
  const auto enabled = [&](std::wstring_view key, int bit) {
    return number_value(sys_ini.get(L"Barcode", key)) > 0 ? bit : 0;
  };
  // Each enabled symbology adds its bit: CODE25 and CODABAR on, CODE93 off, gives 1 + 4 = 5.
  return std::to_wstring(enabled(L"CODE25", 1) + enabled(L"CODE93", 2) + enabled(L"CODABAR", 4));
}

std::wstring switch_value(const IniFile& sys_ini, std::wstring_view key) {
  // Only the exact text "1" switches on; "yes", " 1" or empty send 0.
  return sys_ini.get(L"System", key) == L"1" ? L"1" : L"0";
}

// Two small numbers as one 16-bit value: item 1 the high byte, item 0 the low.
// The quantity slot never holds fewer than 2 in its high part.
std::wstring batch_value(const IniFile& file_ini, std::wstring_view key) {
  const std::wstring value = file_ini.get(L"Batch", key);
  std::wstring high = low_byte_hex(item_number(value, 1));
  // A quantity whose item 1 is 0 or 1 gets the high part 2.
  if (key == L"QTY" && item_number(value, 1) < 2) high = L"2";
  return high + low_byte_hex(item_number(value, 0));
}

// Minutes as the terminal's timer counts them (85 ticks a minute).
std::wstring timer_value(const Setting& setting, double fallback) {
  double minutes = number_value(setting.value);
  // An empty, zero or negative value takes the fallback: SLEEP 0 becomes 10 minutes, 850 ticks,
  // sent as 352.
  if (minutes <= 0) minutes = fallback;
  return hex_text(whole_number(setting, minutes * 85));
}

// End year in the upper half, start year in the lower: the end year must stay
// below 32768 for the cell to fit.
std::wstring calendar_value(const Setting& setting, int current_year) {
  double start = item_number(setting.value, 0);
  // A start before 2012, including an empty value, takes the current year; an end before the start
  // is set to start plus 10. Both must then fit 0 to 32767.
  if (start < 2012) start = current_year;
  double end = item_number(setting.value, 1);
  if (end < start) end = start + 10;
  const std::int64_t start_year = whole_number(setting, start, 0, 32767);
  const std::int64_t end_year = whole_number(setting, end, 0, 32767);
  return last_digits(hex_text(end_year), 4) + last_digits(hex_text(start_year), 4);
}

constexpr int message_count = 64;

UpdateLines message_lines(const IniFile& sys_ini) {
  UpdateLines lines;
  for (int i = 0; i < message_count; ++i) {
    const Setting message = sys_setting(sys_ini, L"Message", std::to_wstring(i));
    if (message.value.empty()) continue;
    // The message number goes out in hex (message 10 as "A"); its text runs to the backquote,
    // which check_lines verifies the text does not cut short.
    lines.push_back({hex_text(i) + L" MSG> " + message.value + L"` ECHO", Then::acknowledgement,
                     source_of(message)});
  }
  return lines;
}

// ---- user block ----

constexpr std::size_t max_users = 253;  // 253 × 16 bytes fill the 4 KB block
constexpr std::size_t user_fields = 5;

// Fields 0 to 2 as cells of their own, fields 3 and 4 as the two halves of
// the fourth cell.
UpdateLine user_line(std::wstring_view record, std::wstring_view field_sep, std::size_t number) {
  std::wstring cells[user_fields];
  std::size_t index = 0;
  for_each_piece(record, field_sep, [&](std::wstring_view field) {
    // Fields past the fifth are ignored; missing ones become 0 below.
    if (index >= user_fields) return;
    const Setting setting{
        L"user.txt",
        L"user line " + std::to_wstring(number) + L" field " + std::to_wstring(index + 1),
        std::wstring(field)};
    // A field that is empty or not a number goes through number_value like any other; a value
    // beyond a signed 32-bit cell is refused under "user line N field M", counting fields from 1.
    cells[index++] = hex_text(whole_number(setting, number_value(field)));
  });
  for (; index < user_fields; ++index) cells[index] = L"0";
  return {last_digits(cells[3], 4) + last_digits(cells[4], 4) + L" " + cells[2] + L" " + cells[1] +
          L" " + cells[0] + L" ##PWR ECHO"};
}

}  // namespace

std::wstring ip_to_hex(std::wstring_view address) {
  std::vector<std::wstring_view> octets;
  // The three extra dots make sure at least four pieces exist, so "10" still yields octets[3]
  // instead of reading past the vector.
  const std::wstring padded = std::wstring(address) + L"...";
  for_each_piece(padded, L".", [&](std::wstring_view octet) { octets.push_back(octet); });
  std::wstring hex;
  for (int i = 3; i >= 0; --i)
    hex += low_byte_hex(number_value(octets[static_cast<std::size_t>(i)]));
  return hex;
}

std::wstring port_cell(std::wstring_view remote_port, std::wstring_view local_port) {
  return port_cell(Setting{L"ip.ini", L"REMOTE_PORT", std::wstring(remote_port)},
                   Setting{L"ip.ini", L"LOCAL_PORT", std::wstring(local_port)});
}

UpdateLines opening_lines(bool reads_hex) {
  UpdateLines lines;
  // HEX is sent only when the terminal does not already read hexadecimal; every number after this
  // relies on it.
  if (!reads_hex) lines.push_back({L"HEX ECHO"});
  // Defines F>>, the word that the stored lines of form_compiler.h use, across two lines, the
  // first followed by a pause.
  lines.insert(lines.end(), {
      {L": F>> FBUF 40 FF FILL 7F PARSE FBUF PACK$ ", Then::pause},
      {L"DUP C@ +=4 DUP >R I@ >FLASH R> I +! ; ECHO"},
      {L"HEX FXSYS ECHO"},
  });
  return lines;
}

UpdateLines network_lines(const IniFile& ip_ini, double term_id, CodePage cp) {
  const NetworkSection terminal(ip_ini, term_id);
  const Setting local_ip = terminal.own(L"LOCAL_IP");
  // A terminal without its own LOCAL_IP gets no network block at all; LOCAL_IP and MASK never fall
  // back to [Default].
  if (local_ip.value.empty()) return {};

  const Setting ssid_setting = terminal.falling_back(L"SSID");
  const Setting key_setting = terminal.falling_back(L"KEY");
  const std::wstring ssid = text_field(ssid_setting, cp);
  const std::wstring key = text_field(key_setting, cp);
  const Setting local_port = terminal.falling_back(L"LOCAL_PORT");
  const std::wstring ports =
      local_port.value.empty() ? L"" : port_cell(terminal.falling_back(L"REMOTE_PORT"), local_port);

  UpdateLines lines{
      {L"FBUFFF 64 0 FBUFX 645C FBUF ! FBUF   4+ I! ECHO"},
      text_line(ssid, ssid_setting),
  };
  // An empty KEY sends neither the key's address line nor its FI> text.
  if (!key.empty()) append(lines, {{L"FBUF 24 + I! ECHO"}, text_line(key, key_setting)});
  lines.push_back({ip_to_hex(local_ip.value) + L" FBUF 44 + ! ECHO"});
  lines.push_back({ip_to_hex(terminal.own(L"MASK").value) + L" FBUF 48 + ! ECHO"});
  const auto address_line = [&](std::wstring_view key_name, std::wstring_view offset) {
    const std::wstring address = terminal.falling_back(key_name).value;
    if (!address.empty())
      lines.push_back({ip_to_hex(address) + L" FBUF " + std::wstring(offset) + L" + ! ECHO"});
  };
  address_line(L"GATEWAY", L"4C");
  address_line(L"DNS", L"50");
  lines.push_back({L"02080000 FBUF 58 + ! ECHO"});
  address_line(L"REMOTE_IP", L"5C");
  if (!ports.empty()) lines.push_back({ports + L" FBUF 60 + ! ECHO"});
  lines.push_back({L"1000 DUP FX4K 4K>FLASH ECHO"});
  return lines;
}

std::wstring ts_text(const IniFile& sys_ini) {
  std::wstring ts = sys_ini.get(L"System", L"TS");
  return ts.empty() ? sys_ini.get(L"Message", L"TS") : ts;
}

UpdateLines system_settings_lines(const IniFile& sys_ini, const IniFile& file_ini,
                                  int current_year) {
  UpdateLines lines{
      {ts_text(sys_ini) == L"T" ? L"FBUF20 1 0 W>F ECHO" : L"FBUF20 0 0 W>F ECHO"},
      slot_line(decimal_setting(sys_setting(sys_ini, L"Barcode", L"EAN")), L'2'),
      slot_line(symbologies(sys_ini), L'3'),
      slot_line(switch_value(sys_ini, L"ZOL0"), L'5'),
      slot_line(switch_value(sys_ini, L"ZOL1"), L'6'),
      slot_line(batch_value(file_ini, L"BATCH"), L'8'),
      slot_line(batch_value(file_ini, L"PRICE"), L'9'),
      slot_line(batch_value(file_ini, L"QTY"), L'A'),
      slot_line(batch_value(file_ini, L"AMO"), L'B'),
      slot_line(timer_value(sys_setting(sys_ini, L"System", L"SLEEP"), 10), L'C'),
      slot_line(timer_value(sys_setting(sys_ini, L"System", L"SHUTDOWN"), 30), L'D'),
      slot_line(calendar_value(sys_setting(sys_ini, L"System", L"YEAR"), current_year), L'E'),
  };
  append(lines, message_lines(sys_ini));
  // Each block is flashed at its own number before 4K>FLASH: 0 here, 1000 for the network block,
  // 2000 for the users.
  lines.push_back({L"0 4K>FLASH ECHO"});
  return lines;
}

UpdateLines user_lines(std::wstring_view user_text, std::wstring_view field_sep,
                       std::wstring_view record_sep) {
  const std::wstring_view users = trim_view(user_text);
  // Blank user text sends no lines, not even the ##PWR definition or the flash write.
  if (users.empty()) return {};
  UpdateLines lines{
      {L": ##PWR I@ DUP ROT SWAP ! CELL+ DUP ROT SWAP ! CELL+ ", Then::pause},
      {L"DUP ROT SWAP ! CELL+ DUP ROT SWAP ! CELL+ I! ; ECHO"},
      {L"FBUFFF ECHO"},
  };
  std::size_t number = 0;  // the header is record 0
  for_each_piece(users, record_sep, [&](std::wstring_view record) {
    const std::size_t user = number++;
    // Record 0 is the header; records past 253 are dropped silently, and blank records use up a
    // number without sending a line.
    if (user == 0 || user > max_users) return;
    const std::wstring_view fields = trim_view(record);
    if (!fields.empty()) lines.push_back(user_line(fields, field_sep, user));
  });
  lines.push_back({L"2000 4K>FLASH ECHO"});
  return lines;
}

UpdateLines settings_update_lines(const SettingsSources& sources) {
  UpdateLines lines = opening_lines(sources.reads_hex);
  // The older build gets no network block; its settings and users go out all the same.
  if (!sources.older_build)
    append(lines, network_lines(sources.ip_ini, sources.term_id, sources.cp));
  append(lines, system_settings_lines(sources.sys_ini, sources.file_ini, sources.current_year));
  // Both separators come from [File] of file.ini, converted by separator_text for the code page.
  const std::wstring field_sep =
      separator_text(sources.file_ini.get(L"File", L"FIELDS"), sources.cp);
  const std::wstring record_sep =
      separator_text(sources.file_ini.get(L"File", L"RECORD"), sources.cp);
  append(lines, user_lines(sources.user_text, field_sep, record_sep));
  return lines;
}

}  // namespace kyr::sysupdate
