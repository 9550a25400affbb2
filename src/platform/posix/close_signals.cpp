// SIGINT and SIGTERM as a request to close the window.

#include <csignal>

#include "platform/posix/posix_platform.h"

namespace kyr {
namespace {

volatile std::sig_atomic_t close_signal_seen = 0;

void note_close_signal(int) { close_signal_seen = 1; }

}  // namespace

void install_close_signals() {
  struct sigaction action {};
  action.sa_handler = note_close_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocked reads and polls wake up
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool close_requested() { return close_signal_seen != 0; }

}  // namespace kyr
