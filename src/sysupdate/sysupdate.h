// The system update: the settings, network parameters, users and forms of
// ini\ into the terminal's flash.
//
// How it runs (sys_Click, through the frame; or the SYSTEM command word):
// the code question when a person started it; then the whole update is
// compiled into the lines it will send (sysupdate/settings_compiler.h,
// sysupdate/form_list.h), so that a value that cannot be sent stops the run
// before the terminal hears anything; then the lines, each acknowledged,
// with the progress in the status text and the bar.
#pragma once

#include "session/state.h"

namespace kyr {

// The sys button: the update and nothing else.
void sys_Click(State& state);
void sys_rtn(State& state);

}  // namespace kyr
