// Text files as editors save them.
//
// The system's own files are code-page text with CR LF line ends, but a site
// edits them with whatever it has: Notepad's "Unicode" writes UTF-16 with a
// byte-order mark, a Linux editor writes LF line ends, an old Mac tool CR.
// Read as plain code-page text such a file is one long line or garbage, and a
// setting read as empty is a setting reset without a word. So every text file
// the program reads goes through here first:
// - a byte-order mark says what the file is: UTF-8 (EF BB BF), UTF-16 LE
//   (FF FE) or UTF-16 BE (FE FF); the mark itself is not text;
// - a file that holds no CR LF at all but has LF or lone CR line ends gets
//   CR LF at each of them, so that it is read line by line like the others;
// - a file with CR LF anywhere is read as it stands: a lone CR or LF inside
//   it stays what it is (the readers refuse what would break a line).
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace kyr {

// The file's text: decoded as its byte-order mark says, else in the code
// page (losslessly), with line ends as above.
std::wstring decode_text_file(std::string_view bytes, CodePage cp);

// The same as code-page bytes, for readers that work on bytes: a file
// without a byte-order mark keeps every byte except its line ends; a file
// with one is encoded into the code page (a character the code page lacks
// becomes "?").
std::string text_file_bytes(std::string bytes, CodePage cp);

}  // namespace kyr
