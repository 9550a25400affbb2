// The upload: lookup tables from ini\ into the terminal's flash.
//
// How it runs (ul_Click, through the frame): the settings of ini\file.ini;
// pre.exe when [File] EXT asks for it; the lookup files prepared, sorted and
// packed into record lines (upload/prepare.h); every record built and
// checked -- none over 126 bytes, all inside the flash -- before the
// terminal hears anything, so that a refused upload leaves the terminal as
// it was; then the definitions of UL1 and UL2 and the blocks, each sent to
// UL1 (which takes it up to its 00 byte) and written by UL2. Progress shows
// in the status text and the progress bar.
#pragma once

#include "session/outcome.h"
#include "session/state.h"

namespace kyr {

// The ul button and the UPLOAD command word.
Outcome ul_Click(State& state, const RunContext& run);

// Runs pre.exe in the program directory and waits for it with the window
// alive; a program that cannot be started is skipped silently.
void pre_rtn(State& state);

}  // namespace kyr
