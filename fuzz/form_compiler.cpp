// The form compiler on any form file: its INI part and its Forth appendix.
//
// Input files (see harness.h): the options ([Fuzz] BIG5=1 for Big5;
// OLDER=1 for the older build: no MOV lines, NUL characters kept; TS the
// TS text of sys.ini, "T" for the TBIG fonts; DATA the [File] DATA names,
// which lookup fields name; NAME the form file's name, "FRM1.ini" when
// empty), then the form file's bytes.
// Properties:
// - the compile either refuses a value, naming this form file, or gives
//   lines that go out whole (see update_lines.h for what the bytes must
//   keep to), ending with the line that stores the form under its number.
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/update_lines.h"
#include "platform/numbers.h"
#include "sysupdate/form_compiler.h"
#include "sysupdate/form_list.h"

namespace {

using kyr::fuzz::check;
using kyr::fuzz::shown;

}  // namespace

KYR_FUZZ_TARGET(form_compiler) {
  const std::vector<std::string_view> parts = kyr::fuzz::input_files(kyr::fuzz::as_bytes(data, size));
  const kyr::fuzz::Options options(kyr::fuzz::file_at(parts, 0));
  const kyr::CodePage cp = options.code_page();
  const bool older = options.flag(L"OLDER");
  std::wstring name = options.text(L"NAME");
  if (name.empty()) name = L"FRM1.ini";
  // A name the form list leaves out is never compiled.
  const std::vector<kyr::sysupdate::FormFile> listed = kyr::sysupdate::frm_list({name});
  if (listed.empty()) return 0;
  check(listed.size() == 1 && listed[0].name == name, "form-listed-by-its-name", shown(name));
  const kyr::sysupdate::FormFile& file = listed[0];

  const kyr::sysupdate::FormContext context{
      .ts = options.text(L"TS"), .data_names = options.text(L"DATA"), .cp = cp, .mov_series = !older};
  const std::wstring text = kyr::fuzz::text_file(kyr::fuzz::file_at(parts, 1), cp, older);
  kyr::sysupdate::UpdateLines lines;
  try {
    lines = kyr::sysupdate::compile_form_file(file, text, context);
  } catch (const kyr::sysupdate::RefusedValue& refused) {
    check(refused.file == name, "refusal-names-the-form-file", shown(refused.file));
    return 0;
  }
  check(!lines.empty() && lines.back().text == L"F>0 " + kyr::hex_text(file.number) + L" FRM+ ECHO",
        "form-stored-under-its-number", lines.empty() ? "no lines" : shown(lines.back().text));
  kyr::fuzz::check_update_lines(lines, cp);
  return 0;
}
