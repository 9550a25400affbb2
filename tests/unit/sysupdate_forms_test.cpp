/*
 * Tests compile_form, which turns a parsed form file into stored wire lines of the shape F>> text
 * DEL ECHO, each waiting for an acknowledgement. The helpers parse text encoded in a code page,
 * strip the wire framing back to the stored texts, and cut out the body between the fixed opening
 * and the closing FRM line under both TS texts, so each case states only the lines its keys add.
 * Tables cover the header, screen texts and fields, the lookup display, the limits of numbered
 * series, option lists, key events, the fixed order of all constructs, and the values refused by
 * the compiler or by check_lines.
 */
#include "sysupdate/form_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"
#include "sysupdate/line_check.h"

namespace kyr::sysupdate {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::wstring>;

// Encodes the text in the code page first, so the parser sees the bytes a file on disk would hold.
IniFile form_of(std::wstring_view text, CodePage cp = CodePage::gbk) {
  return IniFile::parse(encode(text, cp), cp);
}

// The stored texts L of the wire lines "F>> " + L + DEL + " ECHO".
Lines stored_texts(const UpdateLines& lines) {
  Lines texts;
  for (const auto& line : lines) {
    EXPECT_EQ(line.then, Then::acknowledgement);
    const std::wstring& text = line.text;
    EXPECT_TRUE(text.starts_with(L"F>> ") && text.ends_with(L"\x7F ECHO")) << to_utf8(text);
    // Cuts off the four bytes of F>> and the six of DEL plus " ECHO".
    texts.push_back(text.substr(4, text.size() - 4 - 6));
  }
  return texts;
}

// Compiles under the fixed name FRM1.ini and returns the stored texts, so a framing fault also
// fails the case.
Lines compile(std::wstring_view text, const FormContext& context) {
  return stored_texts(compile_form(form_of(text, context.cp), L"FRM1.ini", context));
}

// What a form compiles to between the fixed opening and the closing "FRM ",
// checked under both TS texts: only the font word depends on it.
Lines body(std::wstring_view text, FormContext context = {}) {
  // Runs the form once with TS T and once with S. The opening line, found by its text, and the
  // final FRM line bound the body. The header lines before the opening are dropped, and both
  // bodies must match.
  Lines bodies[2];
  for (int i = 0; i < 2; ++i) {
    context.ts = i == 0 ? L"T" : L"S";
    Lines lines = compile(text, context);
    const auto opening = std::find(lines.begin(), lines.end(), L"' SPEED+ FOCUS1$ !");
    EXPECT_NE(opening, lines.end());
    EXPECT_EQ(lines.back(), L"FRM ");
    bodies[i].assign(opening + 1, lines.end() - 1);
  }
  EXPECT_EQ(bodies[0], bodies[1]);
  return bodies[1];
}

// The scan line that follows the body when the [Events] keys set no other scan handling; KeyEvents
// shows SCAN=OK and SCAN=NEXT replacing it.
constexpr wchar_t kDefaultScan[] = L"' AB>FIND BC$ !";

// The header leads the list and FRM closes it, each framed in full and paired with
// Then::acknowledgement.
TEST(FormCompiler, WireLineCarriesTheTextUpToTheDeleteByte) {
  const UpdateLines lines = compile_form(form_of(L"[Form]\r\nTYPE=FORM\r\n"), L"FRM1.ini", {});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), (UpdateLine{L"F>> FINIT 0 FTYPE! THZK24\x7F ECHO", Then::acknowledgement}));
  EXPECT_EQ(lines.back().text, L"F>> FRM \x7F ECHO");
}

// One header case: the TS text, the [Form] keys, and every line expected.
struct HeaderCase {
  std::wstring ts;
  std::wstring ini;
  Lines lines;  // the whole form
};

TEST(FormCompiler, TypeFontAndDuplicateOpenEveryKnownForm) {
  const std::wstring tail[] = {L"' SPEED+ FOCUS1$ !", kDefaultScan, L"FRM "};
  auto form = [&](std::initializer_list<std::wstring> head) {
    Lines lines(head);
    lines.insert(lines.end(), std::begin(tail), std::end(tail));
    return lines;
  };
  // TYPE picks the number after FINIT, read without regard to case: MENU 1, VIEW 2, LOGIN 3, FORM
  // and INPUT 0. LIST, an empty TYPE or no TYPE compiles nothing at all. With TS T, a MENU takes
  // TBIG fonts and keeps 16 and 24, any other size or none giving 24, while a lowercase t keeps
  // THZK. A nonzero DUPLICATE adds one XDUP line; 0 or an empty value adds none.
  const std::vector<HeaderCase> cases = {
      {L"", L"TYPE=MENU\r\nFONT=16", form({L"FINIT 1 FTYPE! THZK16"})},
      {L"", L"TYPE=VIEW\r\nFONT=12", form({L"FINIT 2 FTYPE! THZK12"})},
      {L"", L"TYPE=LOGIN\r\nFONT=32", form({L"FINIT 3 FTYPE! THZK32"})},
      {L"", L"TYPE=FORM\r\nFONT=24", form({L"FINIT 0 FTYPE! THZK24"})},
      {L"", L"TYPE=input", form({L"FINIT 0 FTYPE! THZK24"})},
      {L"S", L"TYPE=Form\r\nFONT=016", form({L"FINIT 0 FTYPE! THZK24"})},
      {L"T", L"TYPE=MENU\r\nFONT=16", form({L"FINIT 1 FTYPE! TBIG16"})},
      {L"T", L"TYPE=MENU\r\nFONT=24", form({L"FINIT 1 FTYPE! TBIG24"})},
      {L"T", L"TYPE=MENU", form({L"FINIT 1 FTYPE! TBIG24"})},
      {L"T", L"TYPE=MENU\r\nFONT=12", form({L"FINIT 1 FTYPE! TBIG24"})},
      {L"t", L"TYPE=MENU\r\nFONT=12", form({L"FINIT 1 FTYPE! THZK12"})},
      {L"", L"TYPE=FORM\r\n[Events]\r\nDUPLICATE=2", form({L"FINIT 0 FTYPE! THZK24", L"1 XDUP ! "})},
      {L"", L"TYPE=FORM\r\n[Events]\r\nDUPLICATE=0", form({L"FINIT 0 FTYPE! THZK24"})},
      {L"", L"TYPE=FORM\r\n[Events]\r\nDUPLICATE=", form({L"FINIT 0 FTYPE! THZK24"})},
      {L"", L"TYPE=LIST", {}},
      {L"", L"TYPE=", {}},
      {L"", L"FONT=16\r\nSCR01=1,1,\"x\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.ts + L" | " + c.ini));
    EXPECT_EQ(compile(L"[Form]\r\n" + c.ini, {.ts = c.ts}), c.lines);
  }
}

// The ini keys are compiled after TYPE=FORM, and data_names and cp go into the FormContext.
struct BodyCase {
  std::wstring ini;  // the keys of [Form]
  Lines lines;       // before the default scan line
  std::wstring data_names = {};
  CodePage cp = CodePage::gbk;
};

TEST(FormCompiler, ScreenTextsAndFields) {
  // Positions are written as two hex digits each, keeping the low byte: 18,300 gives 12 and 2C, -1
  // gives FF and 2.5 gives 02. A text runs from its opening quote to the closing one; without a
  // quote it is empty. A series starts at 01 and ends at its first missing or empty key, so SCR02
  // alone, or SCR03 after an empty SCR02, compiles nothing. The fourth TXT field is matched
  // against data_names by exact case, with blanks around the listed names ignored, and the last
  // match wins; a.txt matches nothing and gets the same first digit as MAIN.TXT.
  const std::vector<BodyCase> cases = {
      {L"SCR01=2,3,\"Qty\"", {L"0203 >X! S> Qty"}},
      {L"SCR01=2,3,\"Qty\"\r\nSCR02=18,300,\"a b\"", {L"0203 >X! S> Qty", L"122C >X! S> a b"}},
      {L"SCR01=-1,2.5,\"\"", {L"FF02 >X! S> "}},
      {L"SCR01=1,1, \"x\"", {L"0101 >X! S> \"x"}},  // a blank before the quote is kept, the quote is not
      {L"SCR01=1,1,x", {L"0101 >X! S> "}},
      {L"SCR01=1,1", {L"0101 >X! S> "}},
      {L"SCR02=1,1,\"x\"", {}},
      {L"SCR01=1,1,\"a\"\r\nSCR02=\r\nSCR03=3,3,\"c\"", {L"0101 >X! S> a"}},
      {L"TXT01=1,2,\"Item\",3,13", {L"3D0102 >P! V> Item"}},
      {L"TXT01=1,2,\"Item\",\"\",13", {L"F00102 >P! V> Item"}},
      {L"TXT01=1,2,\"Item\",,7", {L"070102 >P! V> Item"}},
      {L"TXT01=1,2,\"Item\", 12 ,20", {L"C140102 >P! V> Item"}},
      {L"TXT01=1,2,\"Item\"", {L"000102 >P! V> Item"}},
      {L"TXT01=1,2,\"x\",A.TXT,8", {L"480102 >P! V> x"}, L"MAIN.TXT,A.TXT,B.TXT"},
      {L"TXT01=1,2,\"x\",B.TXT,8", {L"580102 >P! V> x"}, L"MAIN.TXT, A.TXT , B.TXT"},
      {L"TXT01=1,2,\"x\",MAIN.TXT,8", {L"080102 >P! V> x"}, L"MAIN.TXT,A.TXT"},
      {L"TXT01=1,2,\"x\",a.txt,8", {L"080102 >P! V> x"}, L"MAIN.TXT,A.TXT"},
      {L"TXT01=1,2,\"x\",A,8", {L"580102 >P! V> x"}, L"M,A,A"},  // the last match wins
      {L"TXT01=1,2,\"x\",L,1", {L"F10102 >P! V> x"}, L"M,1,2,3,4,5,6,7,8,9,10,11,L,N"},
      {L"TXT01=1,2,\"x\",N,1", {L"110102 >P! V> x"}, L"M,1,2,3,4,5,6,7,8,9,10,11,L,N"},
      // A name in Chinese characters reads as a number.
      {L"TXT01=1,2,\"\u54C1\u540D\",\u8D27\u54C1,4", {L"040102 >P! V> \u54C1\u540D"}, L"M,\u8D27\u54C1"},
      {L"TXT01=1,2,\"\u54C1\u540D\",\u8CA8\u54C1,4", {L"040102 >P! V> \u54C1\u540D"}, L"M,\u8CA8\u54C1",
       CodePage::big5},
      {L"TXT01=1,1,\"a\"\r\nTXT03=3,1,\"c\"", {L"000101 >P! V> a"}},
      // Only the part a line uses matters: Val stops before the byte.
      {L"TXT01=1\x7F,2,\"a\"", {L"000102 >P! V> a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.ini + L" | " + c.data_names));
    Lines expected = c.lines;
    expected.push_back(kDefaultScan);
    EXPECT_EQ(body(L"[Form]\r\nTYPE=FORM\r\n" + c.ini, {.data_names = c.data_names, .cp = c.cp}), expected);
  }
}

TEST(FormCompiler, LookupDisplay) {
  const Lines header = {L": FT1 1 FTXTCLS TFBCBLUE SCRDIS"};
  const Lines move = {L"5 >FTXT COUNT A DUP FCL >TXT ROT MIN CMOVE ",
                      L"FBUF @ 20202020 = IF A FCL THEN A TXTDIS"};
  const std::wstring close = L"TFBCX FN@ TXTDIS  ; >FT ";
  struct Case {
    std::wstring ini;
    bool mov_series;
    Lines lines;
  };
  // The FT1 header carries DAT01's first number in hex, so 16 becomes 10. Each DAT entry gives one
  // FTXTDIS line with its numbers in hex, -1 as FFFFFFFF, and an empty MOV02 ends the MOV series.
  // The MOV lines are sent only when mov_series is set; without it the header gains a trailing
  // blank instead. Without DAT01 nothing of the lookup display compiles, even when MOV01 is
  // present.
  const std::vector<Case> cases = {
      {L"DAT01=1,2,3\r\nMOV01=5,10", true, {header[0], move[0], move[1], L"1 2 3 FTXTDIS ", close}},
      {L"DAT01=1,2,3\r\nMOV01=5,10", false, {header[0] + L" ", L"1 2 3 FTXTDIS ", close}},
      {L"DAT01=1,2,3", true, {header[0], L"1 2 3 FTXTDIS ", close}},
      {L"DAT01=16\r\nDAT02=20,1,-1\r\nMOV01=5,10\r\nMOV02=\r\nMOV03=1,1",
       true,
       {L": FT1 10 FTXTCLS TFBCBLUE SCRDIS", move[0], move[1], L"10 0 0 FTXTDIS ", L"14 1 FFFFFFFF FTXTDIS ",
        close}},
      {L"MOV01=5,10\r\nDAT02=1,2,3", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.ini) + (c.mov_series ? " with MOV" : " older build"));
    Lines expected = c.lines;
    expected.push_back(kDefaultScan);
    EXPECT_EQ(body(L"[Form]\r\nTYPE=VIEW\r\n" + c.ini, {.mov_series = c.mov_series}), expected);
  }
}

TEST(FormCompiler, NumberedSeriesStopAtTheirLastKey) {
  struct Case {
    std::wstring stem;
    std::wstring entry;
    std::wstring mark;  // in each line the entry compiles to (one per entry)
    std::size_t compiled;
  };
  // Each series is given 100 keys, but SCR and TXT stop at 99 and DAT and MOV at 30.
  const std::vector<Case> cases = {
      {L"SCR", L"1,1,\"s\"", L"S> s", 99},
      {L"TXT", L"1,1,\"t\",1,1", L"V> t", 99},
      {L"DAT", L"1,1,1", L" FTXTDIS ", 30},
      {L"MOV", L"1,1", L" >FTXT COUNT ", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.stem));
    // DAT01 is there so that the lookup display, and with it the MOV lines, compiles at all.
    std::wstring ini = L"[Form]\r\nTYPE=FORM\r\nDAT01=1,1,1\r\n";
    // Writes keys 01 to 09 with a leading zero, then 10 to 100.
    for (int n = 1; n <= 100; ++n)
      ini += c.stem + (n < 10 ? L"0" : L"") + std::to_wstring(n) + L"=" + c.entry + L"\r\n";
    const Lines lines = body(ini);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::wstring& line) { return line.find(c.mark) != std::wstring::npos; }),
              static_cast<std::ptrdiff_t>(c.compiled));
  }
}

TEST(FormCompiler, OptionLists) {
  // The value is split at commas with blanks and empty parts kept, and the count comes first in
  // hex: ten options give A. Only one OPT key is compiled: the cases show OPT3 taken past an empty
  // OPT2, and OPT9 dropped after OPT8.
  const std::vector<BodyCase> cases = {
      {L"OPT1=A,B,C", {L"3 >O ", L"O> A", L"O> B", L"O> C"}},
      {L"OPT1=A, B", {L"2 >O ", L"O> A", L"O>  B"}},
      {L"OPT1=a,,b", {L"3 >O ", L"O> a", L"O> ", L"O> b"}},
      {L"OPT2=\r\nOPT3=X", {L"1 >O ", L"O> X"}},
      {L"OPT8=Y\r\nOPT9=Z", {L"1 >O ", L"O> Y"}},
      {L"OPT1=0,1,2,3,4,5,6,7,8,9", {L"A >O ", L"O> 0", L"O> 1", L"O> 2", L"O> 3", L"O> 4", L"O> 5", L"O> 6",
                                     L"O> 7", L"O> 8", L"O> 9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.ini));
    Lines expected = c.lines;
    expected.push_back(kDefaultScan);
    EXPECT_EQ(body(L"[Form]\r\nTYPE=FORM\r\n[Options]\r\n" + c.ini), expected);
  }
}

TEST(FormCompiler, KeyEvents) {
  // The words !2 to !6 each test BCTYPE against a number, and !99 chains them after FN+. They
  // follow the !1 word, which puts the message at the BARCODE row and column.
  const Lines barcode_check = {
      L": !2 BCTYPE @ 113 = IF 1F T.MSG THEN ;", L": !3 BCTYPE @ 108 = IF 20 T.MSG THEN ;",
      L": !4 BCTYPE @ 111 = IF 21 T.MSG THEN ;", L": !5 BCTYPE @ 39 = IF 22 T.MSG THEN ;",
      L": !6 BCTYPE @ 128 = IF 23 T.MSG THEN ;", L": !99 FN+ !1 !2 !3 !4 !5 !6 ; >BC"};
  auto checked = [&](std::wstring first) {
    Lines lines = {std::move(first)};
    lines.insert(lines.end(), barcode_check.begin(), barcode_check.end());
    return lines;
  };
  const std::wstring menu_ok_end = L": #OK FN@ 1-4* #OK$ + @ RR ! ; >KOK";
  struct Case {
    std::wstring type;
    std::wstring form;    // keys of [Form]
    std::wstring events;  // keys of [Events]
    Lines lines;
  };
  // OK compiles only for LOGIN and MENU. LOGIN's number goes into the PWD word in hex, 12 as C.
  // MENU's values fill one "," line per TXT entry, 17 as 11 and a missing value as 0. ESC=EXE in
  // capitals calls the PC; any other ESC value reads as a number, with 1 as the default second
  // value. BARCODE numbers go to TROW and TCOL in hex, so 20,16 gives 14 and 10. ENG=n gives 1
  // shifted left n-1 times, so 31 is 40000000. DATETIME=0 adds DTX, F1F2 values 1 to 3 each pick a
  // binding, and 4 adds none.
  const std::vector<Case> cases = {
      {L"LOGIN", L"", L"OK=12", {L": #OK PWD IF C RR ! THEN ; >KOK", kDefaultScan}},
      {L"MENU", L"TXT01=1,1,\"a\"\r\nTXT02=2,1,\"b\"\r\nTXT03=3,1,\"c\"", L"OK=2,17",
       {L"000101 >P! V> a", L"000201 >P! V> b", L"000301 >P! V> c", L"CREATE #OK$", L"2 ,", L"11 ,", L"0 ,",
        menu_ok_end, kDefaultScan}},
      {L"MENU", L"", L"OK=2", {L"CREATE #OK$", menu_ok_end, kDefaultScan}},
      {L"VIEW", L"", L"OK=2", {kDefaultScan}},
      {L"FORM", L"", L"OK=2", {kDefaultScan}},
      {L"INPUT", L"", L"OK=2", {kDefaultScan}},
      {L"FORM", L"", L"ESC=EXE", {L": #ESC B KYR>PC ; >BC", kDefaultScan}},
      {L"FORM", L"", L"ESC=5", {L": #ESC  1 FN$ ! 5 RR ! ; >KESC", kDefaultScan}},
      {L"FORM", L"", L"ESC=5,3", {L": #ESC  3 FN$ ! 5 RR ! ; >KESC", kDefaultScan}},
      {L"FORM", L"", L"ESC=exe", {L": #ESC  1 FN$ ! 0 RR ! ; >KESC", kDefaultScan}},
      {L"FORM", L"", L"SCAN=EXE\r\nBARCODE=3,1", {L": #SCAN D KYR>PC ; >BC"}},
      {L"FORM", L"", L"SCAN=OK", {L"' KOK BC$ !"}},
      {L"FORM", L"", L"SCAN=X\r\nBARCODE=3,1", {}},
      {L"FORM", L"", L"SCAN=NEXT", {L"' FN+ BC$ !"}},
      {L"FORM", L"", L"SCAN=NEXT\r\nBARCODE=0,5", {L"' FN+ BC$ !"}},
      {L"FORM", L"", L"SCAN=next\r\nBARCODE=5", {kDefaultScan}},
      {L"FORM", L"", L"SCAN=\r\nBARCODE=3,1", checked(L": !1 3 TROW 1 TCOL 1E T.MSG ;")},
      {L"FORM", L"", L"SCAN=NEXT\r\nBARCODE=20,16", checked(L": !1 14 TROW 10 TCOL 1E T.MSG ;")},
      {L"FORM", L"", L"CLS=1,3\r\nENG=2", {kDefaultScan, L"5 FCLS$ !", L"2 FNENG$ !"}},
      {L"FORM", L"", L"ENG=31", {kDefaultScan, L"40000000 FNENG$ !"}},
      {L"FORM", L"", L"CLS=1,0", {kDefaultScan, L"2 FCLS$ !"}},  // 1.5, rounded half to even
      {L"FORM", L"", L"DATETIME=0", {kDefaultScan, L" DTX"}},
      {L"FORM", L"", L"DATETIME=1", {kDefaultScan}},
      {L"FORM", L"", L"F1F2=1", {kDefaultScan, L"' F1PY- KF1$ ! ' F2PY KF2$ !"}},
      {L"FORM", L"", L"F1F2=2", {kDefaultScan, L"' QTY- KF1$ ! "}},
      {L"FORM", L"", L"F1F2=3", {kDefaultScan, L"' F1PY KF1$ ! ' F2PY KF2$ !"}},
      {L"FORM", L"", L"F1F2=4", {kDefaultScan}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.type + L" | " + c.events));
    EXPECT_EQ(body(L"[Form]\r\nTYPE=" + c.type + L"\r\n" + c.form + L"\r\n[Events]\r\n" + c.events), c.lines);
  }
}

TEST(FormCompiler, AllConstructsInOrder) {
  // The sections come reversed and the keys out of order, yet the lines come out in one fixed
  // order: header, opening, SCR, TXT, lookup display, options, OK, ESC, SCAN, CLS, ENG, DATETIME,
  // F1F2 and FRM.
  const std::wstring ini =
      L"[Events]\r\nF1F2=2\r\nDATETIME=0\r\nENG=1\r\nCLS=2\r\nSCAN=OK\r\nESC=EXE\r\nOK=4\r\nDUPLICATE=1\r\n"
      L"[Options]\r\nOPT1=x\r\n"
      L"[Form]\r\nDAT01=1,1,1\r\nTXT01=1,1,\"t\"\r\nSCR01=1,1,\"s\"\r\nFONT=12\r\nTYPE=MENU\r\n";
  const Lines expected = {L"FINIT 1 FTYPE! THZK12", L"1 XDUP ! ", L"' SPEED+ FOCUS1$ !", L"0101 >X! S> s",
                          L"000101 >P! V> t", L": FT1 1 FTXTCLS TFBCBLUE SCRDIS", L"1 1 1 FTXTDIS ",
                          L"TFBCX FN@ TXTDIS  ; >FT ", L"1 >O ", L"O> x", L"CREATE #OK$", L"4 ,",
                          L": #OK FN@ 1-4* #OK$ + @ RR ! ; >KOK", L": #ESC B KYR>PC ; >BC", L"' KOK BC$ !",
                          L"2 FCLS$ !", L"1 FNENG$ !", L" DTX", L"' QTY- KF1$ ! ", L"FRM "};
  EXPECT_EQ(compile(ini, {}), expected);
}

// Numbers are refused by the compiler; texts that would cut their line short
// by the check of the compiled lines' bytes, under the key they came from.
TEST(FormCompiler, RefusesWhatTheTerminalCannotStore) {
  using Problem = RefusedValue::Problem;
  struct Case {
    std::wstring ini;
    std::wstring key;
    std::wstring value;
    Problem problem;
  };
  // Numbers beyond the signed 32-bit range are refused, 2147483648 and 3000000000 among them,
  // while CLS and ENG refuse smaller values such as 32 and 5000. The key names its section, and
  // the value is the key's raw text. The last case has 12 bytes of prefix plus 122 two-byte GBK
  // characters.
  const std::vector<Case> cases = {
      {L"SCR01=1,1,\"a\x7F\"", L"[Form] SCR01", L"1,1,\"a\x7F\"", Problem::delete_byte},
      {L"TXT01=1,1,\"a\"\r\nTXT02=1,2,\"b\x7F" L"c\"", L"[Form] TXT02", L"1,2,\"b\x7F" L"c\"",
       Problem::delete_byte},
      {L"[Options]\r\nOPT3=a,b\x7F", L"[Options] OPT3", L"a,b\x7F", Problem::delete_byte},
      {L"SCR01=2147483648,1,\"x\"", L"[Form] SCR01", L"2147483648,1,\"x\"", Problem::number_range},
      {L"TXT01=1,1,\"x\",3,4294967296", L"[Form] TXT01", L"1,1,\"x\",3,4294967296",
       Problem::number_range},
      {L"DAT01=-2147483649", L"[Form] DAT01", L"-2147483649", Problem::number_range},
      {L"DAT01=1,1,1\r\nMOV01=1,99999999999", L"[Form] MOV01", L"1,99999999999", Problem::number_range},
      {L"[Events]\r\nOK=99999999999", L"[Events] OK", L"99999999999", Problem::number_range},
      {L"[Events]\r\nESC=5,2147483648", L"[Events] ESC", L"5,2147483648", Problem::number_range},
      {L"[Events]\r\nBARCODE=3000000000,1", L"[Events] BARCODE", L"3000000000,1", Problem::number_range},
      {L"[Events]\r\nCLS=32", L"[Events] CLS", L"32", Problem::number_range},
      {L"[Events]\r\nENG=1,5000", L"[Events] ENG", L"1,5000", Problem::number_range},
      {L"SCR01=1,2,\"Qty\r2000 FX4K\"", L"[Form] SCR01", L"1,2,\"Qty\r2000 FX4K\"", Problem::carriage_return},
      {L"TXT01=1,1,\"a\0b\""s, L"[Form] TXT01", L"1,1,\"a\0b\""s, Problem::nul},
      {L"[Options]\r\nOPT1=A,B\rFXSYS", L"[Options] OPT1", L"A,B\rFXSYS", Problem::carriage_return},
      {L"SCR01=1,1,\"" + std::wstring(122, L'\u4E2D') + L"\"", L"[Form] SCR01",
       L"1,1,\"" + std::wstring(122, L'\u4E2D') + L"\"", Problem::line_too_long},  // 12 + 244 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_utf8(c.ini));
    // TYPE=LOGIN gives every case a form that compiles, and each case adds its keys after it.
    const IniFile form = form_of(L"[Form]\r\nTYPE=LOGIN\r\n" + c.ini);
    try {
      check_lines(compile_form(form, L"FRM7.ini", {}), CodePage::gbk);
      ADD_FAILURE() << "not refused";
    } catch (const RefusedValue& refused) {
      EXPECT_EQ(refused.file, L"FRM7.ini");
      EXPECT_EQ(refused.key, c.key);
      EXPECT_EQ(refused.value, c.value);
      EXPECT_EQ(refused.problem, c.problem);
    }
  }
}

}  // namespace
}  // namespace kyr::sysupdate
