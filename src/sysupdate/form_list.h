// The form files of the ini folder and the Forth text a form file may carry
// after its INI part (the appendix), for terminal code that the INI keys
// cannot express.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sysupdate/form_compiler.h"
#include "sysupdate/update_lines.h"

namespace kyr::sysupdate {

struct FormFile {
  std::int64_t number;
  std::wstring name;

  bool operator==(const FormFile&) const = default;
};

// The form files among the names of the ini folder's *.ini files (in any
// order), in the order they are compiled: by number, then by name without
// regard to case. A name with a comma cannot be listed and is left out.
std::vector<FormFile> frm_list(const std::vector<std::wstring>& names);

// The appendix of a form file's text (as loaded, NUL characters removed):
// what follows the marker line, up to a second marker; empty without one.
std::wstring forth_appendix(std::wstring_view file_text);
// The appendix's wire lines: every line after the marker's own, trimmed,
// except empty lines and comment lines ("\ " ...). Each names its line
// ("appendix line 4", the marker's line being 0) for the check of its bytes.
UpdateLines forth_lines(std::wstring_view appendix, std::wstring_view file_name);

// Everything one form file sends, in order: its compiled INI part, its
// appendix, and the line that closes the form under its number.
UpdateLines compile_form_file(const FormFile& file, std::wstring_view file_text, const FormContext& context);

}  // namespace kyr::sysupdate
