#include "shell/operations.h"
#include "shell/shared.h"

namespace kyr {

void read_command(State& state) { exit_msg(state, L"OK"); }

}  // namespace kyr
