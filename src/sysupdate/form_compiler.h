// The form compiler: one form file's INI part ([Form], [Options], [Events])
// turned into the lines that the terminal appends to its form program area.
//
// Each compiled line L travels as "F>> " + L + DEL + " ECHO": the terminal's
// F>> stores the text up to the byte 7F, at most 255 bytes of it. A line that
// carries a text of the form file names its key, so that the check of the
// line's bytes (sysupdate/line_check.h) can refuse a text that would cut it
// short; a number that the terminal's 32-bit cells cannot hold is refused
// here.
#pragma once

#include <string>
#include <string_view>

#include "platform/ini.h"
#include "platform/text.h"
#include "sysupdate/update_lines.h"

namespace kyr::sysupdate {

struct FormContext {
  std::wstring ts;          // the TS text of the settings slot 0: "T" selects the TBIG fonts
  std::wstring data_names;  // [File] DATA of file.ini, as read
  CodePage cp = CodePage::gbk;
  bool mov_series = true;   // false: the older build (no MOV lines, FT1 header ends with a blank)
};

// The wire lines of one form, each acknowledged. A form whose TYPE is unknown
// or empty compiles to nothing. Throws RefusedValue naming file_name for a
// number out of range.
UpdateLines compile_form(const IniFile& form, std::wstring_view file_name, const FormContext& context);

// The wire line that stores the text L in the form program area.
UpdateLine stored_line(std::wstring_view text);

}  // namespace kyr::sysupdate
