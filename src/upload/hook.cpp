#include <chrono>

#include "session/display.h"
#include "session/texts.h"
#include "upload/upload.h"

namespace kyr {

namespace {

constexpr std::chrono::milliseconds kPollWait{5};
constexpr int kPumpsPerPoll = 3;

}  // namespace

void pre_rtn(State& state) {
  show_status(state, tr(state, texts::preprocessing));
  bt_hide(state);
  state.io.window.do_events();
  Processes& processes = state.io.processes;
  const Processes::Handle handle = processes.start(state.program_path(L"pre.exe"), state.program_dir);
  if (handle < 0) return;
  while (processes.running(handle)) {
    state.io.clock.sleep(kPollWait);
    for (int pump = 0; pump < kPumpsPerPoll; ++pump) state.io.window.do_events();
  }
}

}  // namespace kyr
