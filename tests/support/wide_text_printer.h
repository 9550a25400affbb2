// Wide text in GoogleTest's messages, as the text itself.
//
// GoogleTest prints a std::wstring one character at a time and everything
// outside ASCII as a hexadecimal escape: a failed comparison of Chinese text
// reads L"\x4E0A\x4F20". The printers here write L"上传" instead: the text in
// UTF-8 between L"...", with escapes only where a character would not read
// as itself:
//   \" and \\                 the quote and the backslash
//   \t \n \r                  tab and line ends
//   \x00..\x1F, \x7F          the other control characters
//   \u0080..\u009F            the C1 control characters
//   \x80..\xFF                a byte the code page could not decode (carried
//                             as U+DC80..U+DCFF, see platform/text.h)
//   \uD800.., \U00110000..    any other surrogate, or no character at all
//
// How GoogleTest is taught: its documented way, a PrintTo() or operator<<
// in the namespace of the type, would have to go into namespace std, where a
// program may not add declarations. Every value GoogleTest prints, inside an
// optional, a container or a pair too, goes through the class template
// testing::internal::UniversalPrinter<T>, and a class template of another
// library may be specialized for a type it does not own. The C++ rule that
// comes with it: the specialization has to be declared before any use of
// the template for that type, in every source file. So the template is
// declared here, on its own, and the build puts this header ahead of every
// source of the test programs (-include, /FI with MSVC: tests/support/
// CMakeLists.txt), before GoogleTest's own header can use the template.
// The printers are GoogleTest's internals: if a release renames them, the
// tests of this printer fail.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace kyr::test_support {

// The printed form described above.
std::string printed_wide_text(std::wstring_view text);
void print_wide_text(std::wstring_view text, std::ostream* os);
// A pointer inside another value, as GoogleTest prints a char pointer: the
// address, then the text it points to, or NULL.
void print_wide_pointer(const wchar_t* text, std::ostream* os);

}  // namespace kyr::test_support

namespace testing::internal {

template <typename T>
class UniversalPrinter;

template <>
class UniversalPrinter<std::wstring> {
 public:
  static void Print(const std::wstring& text, std::ostream* os) { kyr::test_support::print_wide_text(text, os); }
};

template <>
class UniversalPrinter<std::wstring_view> {
 public:
  static void Print(std::wstring_view text, std::ostream* os) { kyr::test_support::print_wide_text(text, os); }
};

template <>
class UniversalPrinter<const wchar_t*> {
 public:
  static void Print(const wchar_t* text, std::ostream* os) { kyr::test_support::print_wide_pointer(text, os); }
};

template <>
class UniversalPrinter<wchar_t*> {
 public:
  static void Print(const wchar_t* text, std::ostream* os) { kyr::test_support::print_wide_pointer(text, os); }
};

}  // namespace testing::internal
