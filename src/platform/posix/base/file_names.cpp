// File names on POSIX systems (path_of and text_of of platform/files.h): a
// name is bytes, UTF-8 by convention. A byte that is no UTF-8 (a GBK name
// copied from a Windows PC) travels through the text as from_utf8 reads it
// and goes back as that byte.
#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"

namespace kyr {

std::filesystem::path path_of(std::wstring_view text) {
  std::string name = to_utf8_lossless(text);
  // Names built from the site's settings may use the Windows separator.
  std::replace(name.begin(), name.end(), '\\', '/');
  return std::filesystem::path(std::move(name));
}

std::wstring text_of(const std::filesystem::path& path) { return from_utf8(path.native()); }

}  // namespace kyr
