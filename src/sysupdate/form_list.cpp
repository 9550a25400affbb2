#include "sysupdate/form_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ini.h"
#include "platform/numbers.h"

namespace kyr::sysupdate {
namespace {

constexpr std::wstring_view kAppendixMarker = L"!@@)$!!$$";
constexpr double kNumberLimit = 1'000'000'000;  // nine digits in the list entry

// A listed form file with its entry text: the number in nine digits, a
// comma, the name. The entries' text order is the compile order.
struct Entry {
  std::wstring text;
  FormFile file;
};

bool is_form_file_name(std::wstring_view name) {
  return name.size() > 7 && to_upper(name.substr(0, 3)) == L"FRM" &&
         name.find(L',') == std::wstring_view::npos;
}

std::wstring without_nul(std::wstring_view text) {
  std::wstring kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept), [](wchar_t c) { return c != L'\0'; });
  return kept;
}

}  // namespace

std::vector<FormFile> frm_list(const std::vector<std::wstring>& names) {
  std::vector<Entry> entries;
  for (const auto& name : names) {
    if (!is_form_file_name(name)) continue;
    // The text between "FRM" and ".ini".
    const double number = number_value(std::wstring_view(name).substr(3, name.size() - 7));
    if (!(number >= 0 && number < kNumberLimit)) continue;
    // A fraction is written as its nearest whole number, halves upwards.
    const auto whole = static_cast<std::int64_t>(std::floor(number + 0.5));
    entries.push_back({last_digits(std::to_wstring(whole), 9) + L"," + name, {whole, name}});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return icompare(a.text, b.text) < 0; });
  std::vector<FormFile> files;
  for (auto& entry : entries) files.push_back(std::move(entry.file));
  return files;
}

std::wstring forth_appendix(std::wstring_view file_text) {
  const std::size_t marker = file_text.find(kAppendixMarker);
  if (marker == std::wstring_view::npos) return {};
  std::wstring_view appendix = file_text.substr(marker + kAppendixMarker.size());
  appendix = appendix.substr(0, appendix.find(kAppendixMarker));
  return trim(without_nul(trim_view(appendix)));
}

UpdateLines forth_lines(std::wstring_view appendix, std::wstring_view file_name) {
  UpdateLines lines;
  int number = 0;  // 0 is the rest of the marker's own line, never sent
  // Lines end in CR LF or, as a Linux editor writes them, in LF alone: an
  // appendix must not vanish for its line ends.
  for_each_piece(appendix, L"\n", [&](std::wstring_view piece) {
    if (piece.ends_with(L'\r')) piece.remove_suffix(1);
    const int line_number = number++;
    const std::wstring_view line = trim_view(piece);
    if (line_number == 0 || line.empty() || line.starts_with(L"\\ ")) return;
    UpdateLine stored = stored_line(line);
    stored.source = {std::wstring(file_name), L"appendix line " + std::to_wstring(line_number), std::wstring(line)};
    lines.push_back(std::move(stored));
  });
  return lines;
}

UpdateLines compile_form_file(const FormFile& file, std::wstring_view file_text, const FormContext& context) {
  const IniFile form = IniFile::parse(encode(file_text, context.cp), context.cp);
  UpdateLines lines = compile_form(form, file.name, context);
  const UpdateLines appendix = forth_lines(forth_appendix(file_text), file.name);
  lines.insert(lines.end(), appendix.begin(), appendix.end());
  lines.push_back({L"F>0 " + hex_text(file.number) + L" FRM+ ECHO", Then::acknowledgement});
  return lines;
}

}  // namespace kyr::sysupdate
