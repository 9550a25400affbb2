// At what speed did the PC send the bytes kyrsim just read from its pty?
//
// A pty has no line speed: the PC's speed is only the slave's termios
// setting, which kyrsim can sample but not see change. The PC sets it when it
// opens the port, so every open-to-close "session" sends at one speed, and the
// danger lies at the borders: the PC writes "U0115200" CR at 19200 and at
// once closes, reopens and sets 115200; or it opens at a new speed and writes
// at once. Samples taken around the bytes cannot tell these apart.
//
// The kernel's file events on the slave can: they report, in order, each open
// and each write. kyrsim feeds them in once per loop iteration ("a drain"),
// with a speed sample taken before each wait, and asks for a judgement of
// each chunk it read, oldest first:
// - A session's speed is known once a sample was taken after one of its
//   writes had been reported (so the PC had configured it) and the drain
//   after that sample reported no new open (so it still ran).
// - A chunk's bytes come from the writes reported since the chunk before was
//   judged, and not long before the chunk was read; of these writes the
//   earliest session's counts (a chunk seldom spans two sessions, and the
//   older one is the line that must not be lost). A write may be reported
//   just after its bytes were read, so a chunk without a write waits one
//   drain; then it is taken to come from the latest session that wrote.
// - When a session's speed cannot be learnt (events lost, a session too
//   short to sample), the judgement says so and kyrsim falls back to its
//   samples.
// This relies on the bytes of every reported write reaching kyrsim. A PC
// that flushes its output queue (TCOFLUSH) as it closes can make the kernel
// drop a line kyrsim has not read yet; the next session's first line is then
// judged at the dropped line's speed.
//
// It is pure bookkeeping, so that the judgement can be tested without a pty.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <vector>

namespace kyrsim {

enum class SlaveEvent { opened, wrote };

class SentSpeed {
 public:
  using Time = std::chrono::steady_clock::time_point;

  struct Judgement {
    bool wait = false;  // ask again after the next drain
    int speed = 0;      // the speed the bytes were sent at; 0 when unknown
  };

  // The slave's speed, sampled before the loop waits for input.
  void sampled(int speed);
  // The events reported since the last drain, drained at `now`.
  void reported(const std::vector<SlaveEvent>& events, Time now);
  // Events were lost (the queue overflowed): what came before is unknown.
  void lost_events();

  // Judges the oldest chunk not yet judged, read at `read_at`; `looks` counts
  // the earlier judgements of it that said "wait".
  Judgement judge(Time read_at, int looks);

 private:
  struct Write {
    long drain;
    int session;
    Time at;
  };

  long drain_ = 0;          // counts drains
  int open_session_ = 0;    // counts opens
  int write_session_ = -1;  // session of the latest reported write
  int sample_ = 0;
  bool sample_after_write_ = false;
  std::deque<Write> writes_;  // reported since the last judged chunk
  std::map<int, int> session_speeds_;
};

}  // namespace kyrsim
