// The system's tables of the two code pages, which text.cpp stands on: one
// implementation per OS (iconv on POSIX systems).
//
// A converter does the plain table look-up over a run of text and says where
// and why it stopped; text.cpp decides what happens there (the escapes of
// undecodable bytes, "?" for characters the code page lacks, the Big5
// duplicates, a lead byte held back for the next piece of a stream), so that
// every OS keeps the same lossless rules. Text that is ASCII never reaches a
// converter.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace kyr {

// How far one conversion call got: `read` elements of the input were
// converted into `written` elements of output, and why it stopped there.
struct ConversionStep {
  enum class Stop {
    done,        // all of the input is converted
    full,        // the output has no room for the next character
    invalid,     // the next input element has no counterpart (a byte that
                 // is no character or starts none; a character the code
                 // page lacks); the converter is ready for the one after it
    incomplete,  // decoding: the input ends inside a double-byte character
  };
  std::size_t read = 0;
  std::size_t written = 0;
  Stop stop = Stop::done;
};

// One code page's table. A converter belongs to one thread; it keeps no
// state from one call to the next that changes a result.
class CodePageConverter {
 public:
  virtual ~CodePageConverter() = default;
  // Decodes from the front of `bytes` into at most `room` characters at `out`.
  virtual ConversionStep decode(std::string_view bytes, wchar_t* out, std::size_t room) = 0;
  // Encodes from the front of `text` into at most `room` bytes at `out`.
  virtual ConversionStep encode(std::wstring_view text, char* out, std::size_t room) = 0;
};

// The calling thread's converter for the code page. Where the system has no
// table for it, the converter converts nothing: every call stops at once,
// its first element invalid.
CodePageConverter& code_page_converter(CodePage cp);

}  // namespace kyr
