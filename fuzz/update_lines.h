// The bytes of a compiled system update, as the terminal reads them.
#pragma once

#include "platform/text.h"
#include "sysupdate/update_lines.h"

namespace kyr::fuzz {

// The update's own check (sysupdate/line_check.h) runs first, as the
// driver runs it before the first line is sent; false when it refuses the
// update (nothing would be sent). What it lets through must then hold, each
// line on its encoded bytes, as they go out before the CR:
// - no byte 00, 0A or 0D: the terminal ends a line at CR, and a line cut
//   there runs its rest as Forth;
// - a 7F only as the byte that closes a stored form line ("F>> " text 7F
//   " ECHO"), whose text F>> keeps up to the 7F;
// - a stored line's text at most 255 bytes: F>> stores a one-byte count;
// - no byte 60 inside a text that ends at "`" (the lines that end in
//   "` ECHO": MSG> and FI>), where the terminal would end it early.
bool check_update_lines(const sysupdate::UpdateLines& lines, CodePage cp);

}  // namespace kyr::fuzz
