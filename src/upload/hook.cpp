/*
 * Runs the site program pre.exe with the translated preprocessing text passed along.
 */
#include "session/shared.h"
#include "session/texts.h"
#include "upload/upload.h"

namespace kyr {

void pre_rtn(State& state) { run_site_program(state, L"pre.exe", tr(state, texts::preprocessing)); }

}  // namespace kyr
