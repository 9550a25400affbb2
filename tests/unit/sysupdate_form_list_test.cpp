/*
 * Tests how form files are picked and ordered from a directory listing, how the Forth appendix is
 * cut out of a form file's text and split into stored lines, how those lines are refused under
 * their place in the appendix, and how one form file is sent as its form, its appendix and its
 * number. frm_list, forth_appendix, forth_lines with check_lines, and compile_form_file are each
 * driven by a table of cases, each case traced by its input when it fails.
 */
#include "sysupdate/form_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "sysupdate/line_check.h"

namespace kyr::sysupdate {

// Lets gtest print a FormFile as number,name in failure output; it sits in FormFile's namespace so
// that gtest finds it.
void PrintTo(const FormFile& file, std::ostream* out) { *out << file.number << "," << to_utf8(file.name); }

namespace {

using namespace std::string_literals;
using Names = std::vector<std::wstring>;
using Files = std::vector<FormFile>;

// Joins the names, each followed by a blank, and converts them to UTF-8 for SCOPED_TRACE.
std::string trace(const Names& names) {
  std::wstring joined;
  for (const auto& name : names) joined += name + L" ";
  return to_utf8(joined);
}

TEST(FormList, FormFilesInCompileOrder) {
  struct Case {
    Names names;
    Files files;
  };
  // Only names whose number falls in 0..999999999 are kept, as the cases with 1000000000 and -1
  // show. The number is read past a leading blank and takes &h as hex, so FRM&h10 is 16. FRMmain
  // counts as 0 and sorts first, while FRM.ini and names not starting with FRM are dropped.
  const std::vector<Case> cases = {
      {{L"file.ini", L"ip.ini", L"sys.ini", L"FRM.ini", L"FRM2.ini"}, {{2, L"FRM2.ini"}}},
      {{L"frm3.INI", L"Frm5.Ini"}, {{3, L"frm3.INI"}, {5, L"Frm5.Ini"}}},
      {{L"FRM1.ini", L"FRM01.ini"}, {{1, L"FRM01.ini"}, {1, L"FRM1.ini"}}},
      {{L"FRM01.ini", L"FRM1.ini"}, {{1, L"FRM01.ini"}, {1, L"FRM1.ini"}}},
      {{L"FRM12.ini", L"FRM2.ini", L"FRM007.ini", L"FRMmain.ini"},
       {{0, L"FRMmain.ini"}, {2, L"FRM2.ini"}, {7, L"FRM007.ini"}, {12, L"FRM12.ini"}}},
      // After equal numbers the names order, letters without regard to case.
      {{L"FRM1_.ini", L"FRM1b.ini", L"FRM1A.ini"}, {{1, L"FRM1A.ini"}, {1, L"FRM1b.ini"}, {1, L"FRM1_.ini"}}},
      // Names that differ only in case come out in one order, whatever order they came in.
      {{L"frm4.ini", L"FRM4.INI"}, {{4, L"FRM4.INI"}, {4, L"frm4.ini"}}},
      {{L"FRM4.INI", L"frm4.ini"}, {{4, L"FRM4.INI"}, {4, L"frm4.ini"}}},
      // A name with a comma would break its entry: that file alone is left out.
      {{L"FRM2,old.ini", L"FRM3.ini"}, {{3, L"FRM3.ini"}}},
      {{L"FRM3.ini", L"FRM2,old.ini", L"FRM4.ini"}, {{3, L"FRM3.ini"}, {4, L"FRM4.ini"}}},
      {{L"FRM999999999.ini", L"FRM1000000000.ini", L"FRM-1.ini"}, {{999999999, L"FRM999999999.ini"}}},
      {{L"FRM 8.ini", L"FRM&h10.ini"}, {{8, L"FRM 8.ini"}, {16, L"FRM&h10.ini"}}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(trace(c.names));
    EXPECT_EQ(frm_list(c.names), c.files);
  }
}

TEST(FormList, AppendixFollowsTheMarkerLine) {
  struct Case {
    std::wstring file_text;
    std::wstring appendix;
  };
  // The appendix starts right after the first marker, past blanks and NULs, and ends at a second
  // marker or at the end of the text. NULs inside it are dropped and trailing blanks trimmed, so
  // A, NUL, B and two blanks yield AB. A text without a marker gives an empty appendix.
  const std::vector<Case> cases = {
      {L"[Form]\r\nTYPE=FORM\r\n", L""},
      {L"[Form]\r\n!@@)$!!$$ rest\r\n: X 1 ;\r\n", L"rest\r\n: X 1 ;\r\n"},
      {L"!@@)$!!$$\r\nA\r\n!@@)$!!$$\r\nB\r\n", L"\r\nA\r\n"},
      {L"!@@)$!!$$ \0 \r\nA\0B  "s, L"\r\nAB"},
      {L"!@@)$!!$$", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.file_text));
    EXPECT_EQ(forth_appendix(c.file_text), c.appendix);
  }
}

TEST(FormList, AppendixLinesSkipTheMarkerLineBlanksAndComments) {
  struct Case {
    std::wstring appendix;
    Names texts;
  };
  // The first line, which is the rest of the marker line, is never sent. Each remaining line is
  // trimmed. Blank lines and lines starting with a backslash and a blank are skipped, while \note
  // and a lone backslash are kept.
  const std::vector<Case> cases = {
      {L"rest\r\n: X 1 ;", {L": X 1 ;"}},
      {L"\r\n   \\ note\r\n\\note\r\n  : Y  2 ;  \r\n\r\n \r\n\\", {L"\\note", L": Y  2 ;", L"\\"}},
      {L"\n: X 1 ;\r\n: Y 2 ;\n", {L": X 1 ;", L": Y 2 ;"}},  // LF line ends too
      {L"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.appendix));
    Names texts;
    for (const auto& line : forth_lines(c.appendix, L"FRM1.ini")) {
      EXPECT_EQ(line.then, Then::acknowledgement);
      EXPECT_TRUE(line.text.starts_with(L"F>> ") && line.text.ends_with(L"\x7F ECHO"));
      // Strips the four bytes of F>> and the six of DEL plus " ECHO", leaving the stored text.
      texts.push_back(line.text.substr(4, line.text.size() - 10));
    }
    EXPECT_EQ(texts, c.texts);
  }
}

// Each line names its place in the appendix, so that the check of its bytes
// can refuse it under that name.
TEST(FormList, AppendixLineTheTerminalWouldCutIsRefused) {
  struct Case {
    std::wstring appendix;
    std::wstring key;
    std::wstring value;
    RefusedValue::Problem problem;
  };
  const std::vector<Case> cases = {
      {L"\r\n: A ;\r\n\\ skipped\x7F\r\n\r\n : B \x7F ; ", L"appendix line 4", L": B \x7F ;",
       RefusedValue::Problem::delete_byte},
      // A lone CR in a file with CR LF line ends.
      {L"\r\n: A ;\r\n: B ;\rFXSYS\r\n", L"appendix line 2", L": B ;\rFXSYS",
       RefusedValue::Problem::carriage_return},
      {L"\r\n: C " + std::wstring(250, L'c') + L" ;\r\n", L"appendix line 1",
       L": C " + std::wstring(250, L'c') + L" ;", RefusedValue::Problem::line_too_long},  // 256 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.key));
    try {
      check_lines(forth_lines(c.appendix, L"FRM9.ini"), CodePage::gbk);
      ADD_FAILURE() << "not refused";
    } catch (const RefusedValue& refused) {
      EXPECT_EQ(refused.file, L"FRM9.ini");
      EXPECT_EQ(refused.key, c.key);
      EXPECT_EQ(refused.value, c.value);
      EXPECT_EQ(refused.problem, c.problem);
    }
  }
  // 255 bytes are stored whole.
  EXPECT_NO_THROW(check_lines(forth_lines(L"\r\n: C " + std::wstring(249, L'c') + L" ;", L"FRM9.ini"), CodePage::gbk));
}

TEST(FormList, FormFileSendsItsFormItsAppendixAndItsNumber) {
  const std::wstring forth = L"!@@)$!!$$ ignored\r\n: HELLO 1 ;\r\n";
  const std::wstring form = L"[Form]\r\nTYPE=FORM\r\nSCR01=1,2,\"\u54C1\u540D\"\r\n";
  struct Case {
    std::wstring file_text;
    FormFile file;
    Names texts;
  };
  // The form lines come first, then the appendix lines, then the F>0 line that carries the file's
  // number in hex: 12 is C and 999999999 is 3B9AC9FF. A LIST form sends no form lines but still
  // sends its appendix, and an empty file sends only the number line.
  const std::vector<Case> cases = {
      {form + forth,
       {12, L"FRM12.ini"},
       {L"F>> FINIT 0 FTYPE! THZK24\x7F ECHO", L"F>> ' SPEED+ FOCUS1$ !\x7F ECHO",
        L"F>> 0102 >X! S> \u54C1\u540D\x7F ECHO", L"F>> ' AB>FIND BC$ !\x7F ECHO", L"F>> FRM \x7F ECHO",
        L"F>> : HELLO 1 ;\x7F ECHO", L"F>0 C FRM+ ECHO"}},
      {L"[Form]\r\nTYPE=LIST\r\n" + forth, {0, L"FRMmain.ini"}, {L"F>> : HELLO 1 ;\x7F ECHO", L"F>0 0 FRM+ ECHO"}},
      {L"", {999999999, L"FRM999999999.ini"}, {L"F>0 3B9AC9FF FRM+ ECHO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.file.name));
    Names texts;
    for (const auto& line : compile_form_file(c.file, c.file_text, {})) {
      EXPECT_EQ(line.then, Then::acknowledgement);
      texts.push_back(line.text);
    }
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
}  // namespace kyr::sysupdate
