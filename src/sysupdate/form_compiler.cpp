/*
 * Turns a form's INI settings into the lines sent to the terminal for a system update.
 * FormCompiler reads [Form], [Options] and [Events] in a fixed order, appending each line through
 * stored_line. Lines built from a form value carry its file, key and value, and a number that
 * cannot become a 32-bit value throws RefusedValue naming them. A form whose TYPE is not known
 * compiles to no lines at all.
 */
#include "sysupdate/form_compiler.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/numbers.h"

namespace kyr::sysupdate {

UpdateLine stored_line(std::wstring_view text) {
  // Every line gets the same prefix and suffix and is marked to be followed by an acknowledgement.
  return {L"F>> " + std::wstring(text) + L"\x7F ECHO", Then::acknowledgement};
}

namespace {

using Problem = RefusedValue::Problem;

// "TXT" and 2 give "TXT02".
std::wstring numbered_key(std::wstring_view stem, int number, std::size_t width) {
  return std::wstring(stem) + last_digits(std::to_wstring(number), width);
}

// A quoted item: its first and last characters are the quotes.
std::wstring quoted_text(std::wstring_view item) {
  // The ends are dropped without being checked: "ABC" in quotes gives ABC, and an item shorter
  // than two characters gives empty text.
  return item.size() < 2 ? std::wstring() : std::wstring(item.substr(1, item.size() - 2));
}

std::vector<std::wstring> items_of(std::wstring_view value) {
  std::vector<std::wstring> items;
  for_each_piece(value, L",", [&](std::wstring_view item) { items.emplace_back(item); });
  return items;
}

// The mask of a field list: bit n-1 for field n.
double field_mask(std::wstring_view value) {
  double mask = 0;
  // Example: "1,3" gives 2^0 + 2^2 = 5.
  for (const auto& item : items_of(value)) mask += std::pow(2.0, number_value(item) - 1);
  return mask;
}

class FormCompiler {
 public:
  FormCompiler(const IniFile& form, std::wstring_view file_name, const FormContext& context)
      : form_(form), file_name_(file_name), context_(context) {}

  UpdateLines compile() {
    const std::wstring type = to_upper(value(L"Form", L"TYPE"));
    const int code = type_code(type);
    // An unknown TYPE gives an empty list, with neither header nor closing line.
    if (code < 0) return {};
    header(code);
    screen_texts();
    // fields() must run before ok_key(), which writes one MENU target per TXT field it counted.
    fields();
    lookup_display();
    option_lists();
    ok_key(type);
    esc_key();
    scan_key();
    events_tail();
    emit(L"FRM ");
    // lines_ is moved out, so each compiler compiles once; compile_form builds a fresh one per
    // call.
    return std::move(lines_);
  }

 private:
  // Where a line's text came from, for the refusal that names it.
  struct Source {
    std::wstring key;  // "[Form] TXT02"
    std::wstring value;
  };

  static int type_code(std::wstring_view type) {
    if (type == L"MENU") return 1;
    if (type == L"VIEW") return 2;
    if (type == L"LOGIN") return 3;
    if (type == L"FORM" || type == L"INPUT") return 0;
    return -1;
  }

  std::wstring value(std::wstring_view section, std::wstring_view key) const {
    return form_.get(section, key);
  }
  Source source(std::wstring_view section, std::wstring_view key) const {
    // The key reads like "[Form] TXT02", the way a refusal shows it.
    return {L"[" + std::wstring(section) + L"] " + std::wstring(key), value(section, key)};
  }

  [[noreturn]] void refuse(const Source& from, Problem problem) const {
    throw RefusedValue{std::wstring(file_name_), from.key, from.value, problem};
  }

  void emit(std::wstring_view line) { lines_.push_back(stored_line(line)); }
  // A line that carries a text of the form file.
  void emit(std::wstring_view line, const Source& from) {
    UpdateLine stored = stored_line(line);
    stored.source = {std::wstring(file_name_), from.key, from.value};
    lines_.push_back(std::move(stored));
  }

  // Val, then Hex: rounded to a whole number, which must fit a 32-bit cell.
  std::wstring hex(double number, const Source& from) const {
    // Example: 2.5 rounds to 2 and 3.5 to 4; the negated test also refuses NaN, which fails both
    // comparisons.
    const double whole = round_half_even(number);
    if (!(whole >= INT32_MIN && whole <= INT32_MAX)) refuse(from, Problem::number_range);
    return hex_text(static_cast<std::int64_t>(whole));
  }
  std::wstring hex(std::wstring_view text, const Source& from) const {
    return hex(number_value(text), from);
  }
  // Keeps the last two hexadecimal digits, so any higher digits are dropped.
  std::wstring hex2(std::wstring_view text, const Source& from) const { return last_digits(hex(text, from), 2); }

  // Calls compile(source, items) for KEY01, KEY02, ... up to the first empty one.
  template <class Compile>
  void series(std::wstring_view stem, int last, Compile&& compile) {
    for (int n = 1; n <= last; ++n) {
      const Source from = source(L"Form", numbered_key(stem, n, 2));
      // The first empty key ends the series: with TXT01 and TXT03 set but TXT02 empty, only TXT01
      // is compiled.
      if (from.value.empty()) return;
      compile(from, items_of(from.value));
    }
  }

  static std::wstring item(const std::vector<std::wstring>& items, std::size_t index) {
    return index < items.size() ? items[index] : std::wstring();
  }

  std::wstring font_word() const {
    const std::wstring font = value(L"Form", L"FONT");
    // A ts of "T" takes the TBIG words, 16 only for FONT 16; otherwise 12, 16 and 32 are kept and
    // anything else falls back to 24.
    if (context_.ts == L"T") return font == L"16" ? L"TBIG16" : L"TBIG24";
    if (font == L"12" || font == L"16" || font == L"32") return L"THZK" + font;
    return L"THZK24";
  }

  void header(int code) {
    emit(L"FINIT " + std::to_wstring(code) + L" FTYPE! " + font_word());
    if (number_value(value(L"Events", L"DUPLICATE")) > 0) emit(L"1 XDUP ! ");
    emit(L"' SPEED+ FOCUS1$ !");
  }

  void screen_texts() {
    series(L"SCR", 99, [&](const Source& from, const std::vector<std::wstring>& items) {
      emit(hex2(item(items, 0), from) + hex2(item(items, 1), from) + L" >X! S> " +
               quoted_text(item(items, 2)),
           from);
    });
  }

  void fields() {
    series(L"TXT", 99, [&](const Source& from, const std::vector<std::wstring>& items) {
      ++txt_count_;
      emit(field_kind(items, from) + hex2(item(items, 0), from) + hex2(item(items, 1), from) +
               L" >P! V> " + quoted_text(item(items, 2)),
           from);
    });
  }

  // The field's T and W digits: a label, a numbered type, or the name of a
  // lookup file other than the main one.
  std::wstring field_kind(const std::vector<std::wstring>& items, const Source& from) const {
    const std::wstring type = trim(item(items, 3));
    const std::wstring width = item(items, 4);
    // A quoted type marks a label; an empty type, or one whose first character's code in the
    // context's code page is below 59, takes the numeric path; anything else is a lookup file's
    // name.
    if (!type.empty() && type.front() == L'"') return L"F0";
    if (type.empty() || ansi_code(type.front(), context_.cp) < 59) return hex(type, from) + hex(width, from);
    return lookup_digit(type) + hex(width, from);
  }

  std::wstring lookup_digit(std::wstring_view name) const {
    std::wstring digit = L"0";
    int position = 0;
    for_each_piece(context_.data_names, L",", [&](std::wstring_view entry) {
      // Position 0 is never taken; the entry at position p gives the first character of hex_text(p
      // + 3), a later duplicate overrides an earlier one, and a name not found gives "0".
      if (position > 0 && trim(entry) == name) digit = hex_text(position + 3).substr(0, 1);
      ++position;
    });
    return digit;
  }

  void lookup_display() {
    const Source first = source(L"Form", L"DAT01");
    // Without DAT01 the whole lookup display, MOV series included, is left out.
    if (first.value.empty()) return;
    emit(L": FT1 " + hex(item(items_of(first.value), 0), first) + L" FTXTCLS TFBCBLUE SCRDIS" +
         (context_.mov_series ? L"" : L" "));
    // The MOV pairs come before the DAT lines, two lines each.
    if (context_.mov_series) {
      series(L"MOV", 30, [&](const Source& from, const std::vector<std::wstring>& items) {
        const std::wstring to = hex(item(items, 0), from);
        const std::wstring length = hex(item(items, 1), from);
        emit(to + L" >FTXT COUNT " + length + L" DUP FCL >TXT ROT MIN CMOVE ");
        emit(L"FBUF @ 20202020 = IF " + length + L" FCL THEN " + length + L" TXTDIS");
      });
    }
    series(L"DAT", 30, [&](const Source& from, const std::vector<std::wstring>& items) {
      emit(hex(item(items, 0), from) + L" " + hex(item(items, 1), from) + L" " +
           hex(item(items, 2), from) + L" FTXTDIS ");
    });
    emit(L"TFBCX FN@ TXTDIS  ; >FT ");
  }

  void option_lists() {
    for (int n = 1; n <= 8; ++n) {
      const Source from = source(L"Options", numbered_key(L"OPT", n, 1));
      // Unlike the series above, a missing OPTn is skipped and the next one is still read.
      if (from.value.empty()) continue;
      const auto items = items_of(from.value);
      // The terminal reads the count as hexadecimal, like every other number.
      emit(hex_text(static_cast<std::int64_t>(items.size())) + L" >O ");
      for (const auto& option : items) emit(L"O> " + option, from);
    }
  }

  void ok_key(std::wstring_view type) {
    const Source from = source(L"Events", L"OK");
    if (from.value.empty()) return;
    if (type == L"LOGIN") {
      emit(L": #OK PWD IF " + hex(from.value, from) + L" RR ! THEN ; >KOK");
    } else if (type == L"MENU") {
      const auto targets = items_of(from.value);
      emit(L"CREATE #OK$");
      // Targets missing from the list come out as empty items and still go through hex, so one
      // line is written for each counted field.
      for (std::size_t j = 0; j < txt_count_; ++j) emit(hex(item(targets, j), from) + L" ,");
      emit(L": #OK FN@ 1-4* #OK$ + @ RR ! ; >KOK");
    }
  }

  void esc_key() {
    const Source from = source(L"Events", L"ESC");
    if (from.value.empty()) return;
    if (from.value == L"EXE") {
      emit(L": #ESC B KYR>PC ; >BC");
      return;
    }
    // The appended ",1" gives a default field: "5" yields 5 and 1, while "5,2" yields 5, 2 and an
    // unused 1.
    const auto items = items_of(from.value + L",1");  // the field defaults to 1
    emit(L": #ESC  " + hex(items[1], from) + L" FN$ ! " + hex(items[0], from) + L" RR ! ; >KESC");
  }

  void scan_key() {
    const Source position = source(L"Events", L"BARCODE");
    const auto items = items_of(position.value);
    const double row = number_value(item(items, 0));
    const double column = number_value(item(items, 1));
    const bool positioned = row > 0 && column > 0;
    const std::wstring scan = value(L"Events", L"SCAN");
    // These SCAN values apply whether or not BARCODE gives a position; X writes nothing.
    if (scan == L"EXE") return emit(L": #SCAN D KYR>PC ; >BC");
    if (scan == L"OK") return emit(L"' KOK BC$ !");
    if (scan == L"X") return;
    // The positioned words below need both row and column above zero; their numbers are refused
    // under the BARCODE key.
    if (!positioned) return emit(scan == L"NEXT" ? L"' FN+ BC$ !" : L"' AB>FIND BC$ !");
    emit(L": !1 " + hex(row, position) + L" TROW " + hex(column, position) + L" TCOL 1E T.MSG ;");
    emit(L": !2 BCTYPE @ 113 = IF 1F T.MSG THEN ;");
    emit(L": !3 BCTYPE @ 108 = IF 20 T.MSG THEN ;");
    emit(L": !4 BCTYPE @ 111 = IF 21 T.MSG THEN ;");
    emit(L": !5 BCTYPE @ 39 = IF 22 T.MSG THEN ;");
    emit(L": !6 BCTYPE @ 128 = IF 23 T.MSG THEN ;");
    emit(L": !99 FN+ !1 !2 !3 !4 !5 !6 ; >BC");
  }

  void events_tail() {
    for (const auto& [key, word] : {std::pair{L"CLS", L" FCLS$ !"}, std::pair{L"ENG", L" FNENG$ !"}}) {
      const Source from = source(L"Events", key);
      // Each mask is written in hex, e.g. CLS "1,3" gives the mask 5.
      if (!from.value.empty()) emit(hex(field_mask(from.value), from) + word);
    }
    // DTX is written only when DATETIME is exactly "0"; F1F2 values other than 1, 2 and 3 write
    // nothing.
    if (value(L"Events", L"DATETIME") == L"0") emit(L" DTX");
    const std::wstring keys = value(L"Events", L"F1F2");
    if (keys == L"1") emit(L"' F1PY- KF1$ ! ' F2PY KF2$ !");
    if (keys == L"2") emit(L"' QTY- KF1$ ! ");
    if (keys == L"3") emit(L"' F1PY KF1$ ! ' F2PY KF2$ !");
  }

  const IniFile& form_;
  std::wstring_view file_name_;
  const FormContext& context_;
  UpdateLines lines_;
  // Incremented once per compiled TXT line and read by ok_key.
  std::size_t txt_count_ = 0;
};

}  // namespace

UpdateLines compile_form(const IniFile& form, std::wstring_view file_name, const FormContext& context) {
  return FormCompiler(form, file_name, context).compile();
}

}  // namespace kyr::sysupdate
