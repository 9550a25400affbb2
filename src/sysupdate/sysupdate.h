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

#include <string>

#include "session/outcome.h"
#include "session/state.h"
#include "sysupdate/update_lines.h"

namespace kyr {

// The sys button and the SYSTEM command word: the update and nothing else.
// Asks for the code only when a person started it; a wrong or cancelled
// answer sends nothing and changes nothing on the screen.
Outcome sys_Click(State& state, const RunContext& run);
Outcome sys_rtn(State& state, const RunContext& run);

// The site's text for a settings value the update cannot send: the file, the
// key, the value (the bytes that break a line by their code) and why. The
// frame reports a RefusedValue with it, under the operation's error title.
std::wstring refusal_text(const State& state, const sysupdate::RefusedValue& refused);

}  // namespace kyr
