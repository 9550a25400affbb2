// What the window shows between and during operations.
#pragma once

#include "session/state.h"

namespace kyr {

// End of an operation: hides the status label, shows ul, dl and sys, and del
// in service mode or when [File] CLTOT of ini\file.ini is exactly "0".
void bt_dis(State& state);
// Start of an operation: shows the status label, hides the four buttons.
void bt_hide(State& state);
// Title "com: <port>   set: <settings>", then pending window messages.
void caption_msg(State& state);
// Shows the status text on the label and lets the window paint it.
void show_status(State& state, std::wstring_view text);

}  // namespace kyr
