// How the loop works. Every iteration:
//   1. hands the chunks that are due to the terminal model, and queues what
//      it answers as pieces;
//   2. writes the pieces that are due;
//   3. samples the PC's port speed, then waits for input (ppoll) until the
//      next thing falls due;
//   4. reads whatever arrived as one chunk, drains the slave's file events
//      and judges at what speed the waiting chunks were sent.
//
// The speed. The PC changes speed by writing "U0115200" CR at 19200 and then
// at once closing the port, setting 115200 and reopening it; when it probes,
// it opens the port at a speed and writes at once. Samples of the slave's
// speed around a chunk cannot tell "written, then the speed changed" from
// "the speed changed, then written", so the slave's ordered open and write
// events decide (sim/model/sent_speed.h); a chunk waits an iteration or two
// for that judgement. Where no events are to be had, the two samples decide:
// a chunk counts as heard when the speed sampled just before it arrived
// (sampled every kIdlePoll while the line is idle) or the speed sampled after
// reading it is the one the terminal listens at.
//
// Idling. With the slave's events to wake it (every open and every write of
// the PC), or on a real device (whose hardware judges the speed), the loop
// waits without a time-out while nothing is due: a chunk waiting for its
// judgement, bytes waiting for their line time or a reply to write keep it
// turning every kIdlePoll, nothing else does. Only a pty without events has
// to sample the speed every kIdlePoll while idle. That rule alone would also
// hear a probe at a wrong speed made right after a session at the right one;
// the slave starts at a speed the PC never uses, so at least the first probe
// of a run cannot meet it.
//
// Pacing (--pace). A pty moves bytes at memory speed. To look like a real
// line, a received chunk is handed to the model only after its line time
// (10 bits a byte at the speed it was sent at), after the chunk before it;
// replies are written in groups of about a millisecond of line time, each
// group waiting for the previous one's line time.
#include "sim/kyrsim/server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sim/model/sent_speed.h"

namespace kyrsim {

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_dump = 0;
sigset_t g_wait_mask;  // the signal mask while waiting: ours unblocked

void on_signal(int number) {
  if (number == SIGUSR1) {
    g_dump = 1;
  } else {
    g_stop = 1;
  }
}

using SteadyClock = std::chrono::steady_clock;
using Time = SteadyClock::time_point;

constexpr auto kIdlePoll = std::chrono::milliseconds(1);
// Between the pieces of a split reply (and after noise), long enough for the
// PC's 5 ms polls to read them apart.
constexpr auto kPieceGap = std::chrono::milliseconds(20);
// A paced sender that fell this far behind starts afresh instead of bursting.
constexpr auto kPaceSlack = std::chrono::milliseconds(2);
constexpr std::size_t kReadChunk = 65536;

std::chrono::nanoseconds line_time(std::size_t bytes, int speed) {
  // 8N1: a start bit, 8 data bits, a stop bit.
  return std::chrono::nanoseconds(static_cast<long long>(bytes) * 10LL * 1'000'000'000LL / std::max(speed, 1));
}

// The speed the terminal hears a chunk at when only the samples can tell (see
// above). A sample of 0 means the line cannot tell (a real device): the
// hardware then garbles a wrong speed by itself.
int heard_speed(int listening, int speed_before, int speed_after) {
  if (speed_after == 0) return listening;
  if (speed_before == listening || speed_after == listening) return listening;
  return speed_after;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

class Server {
 public:
  Server(Terminal& terminal, Line& line, const SimOptions& options)
      : terminal_(terminal), line_(line), options_(options) {
    const Faults& faults = options.terminal.faults;
    gap_between_pieces_ = faults.split_replies > 1 || !faults.noise.empty();
  }

  void run() {
    while (g_stop == 0) {
      if (g_dump != 0) {
        g_dump = 0;
        write_dump();
      }
      const Time now = SteadyClock::now();
      deliver_due(now);
      send_due(now);
      wait_and_read(now);
    }
  }

 private:
  struct Chunk {
    std::string bytes;
    int speed_before = 0;
    int speed_after = 0;
    int looks = 0;       // iterations it waited for the judgement
    int sent_speed = 0;  // as judged; 0: by the samples
    Time read_at{};
    Time ready_at{};
  };

  struct Piece {
    std::string bytes;
    std::size_t sent = 0;
    bool gap_before = false;
  };

  // The speed the terminal hears the chunk at, given what it listens at now.
  int speed_of(const Chunk& chunk) const {
    if (chunk.sent_speed != 0) return chunk.sent_speed;
    return heard_speed(terminal_.speed(), chunk.speed_before, chunk.speed_after);
  }

  void write_dump() {
    if (options_.dump_path.empty()) return;
    try {
      write_file_atomically(options_.dump_path, terminal_.dump());
    } catch (const std::exception& error) {
      std::cerr << "kyrsim: " << error.what() << '\n';
    }
  }

  void deliver_due(Time now) {
    while (!incoming_.empty() && incoming_.front().ready_at <= now) {
      const Chunk& chunk = incoming_.front();
      terminal_.receive(chunk.bytes, speed_of(chunk));
      incoming_.pop_front();
      line_.follow_speed(terminal_.speed());
      bool first = true;
      for (std::string& bytes : terminal_.take_output()) {
        outgoing_.push_back(Piece{std::move(bytes), 0, gap_between_pieces_ && !first});
        first = false;
      }
    }
  }

  void send_due(Time now) {
    while (!outgoing_.empty() && now >= next_write_at_) {
      Piece& piece = outgoing_.front();
      if (piece.gap_before) {
        piece.gap_before = false;
        next_write_at_ = std::max(next_write_at_, now) + kPieceGap;
        continue;
      }
      std::size_t count = piece.bytes.size() - piece.sent;
      const int speed = terminal_.speed();
      if (options_.pace) count = std::min(count, std::max<std::size_t>(1, static_cast<std::size_t>(speed) / 10000));
      const ssize_t written = ::write(line_.fd(), piece.bytes.data() + piece.sent, count);
      if (written < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          waiting_to_write_ = true;
          return;
        }
        fail("write to " + line_.path());
      }
      waiting_to_write_ = false;
      piece.sent += static_cast<std::size_t>(written);
      if (options_.pace) {
        const Time base = next_write_at_ + kPaceSlack < now ? now : next_write_at_;
        next_write_at_ = base + line_time(static_cast<std::size_t>(written), speed);
      }
      if (piece.sent == piece.bytes.size()) outgoing_.pop_front();
    }
  }

  // Whether the loop must look again soon although nothing arrives.
  bool busy() const {
    const bool samples_only = line_.is_pty() && line_.event_fd() < 0;
    return samples_only || !arrivals_.empty() || !incoming_.empty() || (!outgoing_.empty() && !waiting_to_write_);
  }

  // When the wait must end at the latest; nullopt: only when something
  // arrives (or a signal).
  std::optional<Time> next_deadline(Time now) const {
    if (!busy()) return std::nullopt;
    Time deadline = now + kIdlePoll;
    if (!incoming_.empty()) deadline = std::min(deadline, incoming_.front().ready_at);
    if (!outgoing_.empty() && !waiting_to_write_) deadline = std::min(deadline, next_write_at_);
    return std::max(deadline, now);
  }

  void wait_and_read(Time now) {
    const std::optional<Time> deadline = next_deadline(now);
    timespec wait{};
    if (deadline) {
      const auto timeout = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - now);
      wait = timespec{static_cast<time_t>(timeout.count() / 1'000'000'000),
                      static_cast<long>(timeout.count() % 1'000'000'000)};
    }
    const int speed_before = line_.pc_speed();
    sent_speed_.sampled(speed_before);
    pollfd ready[2] = {{line_.fd(), static_cast<short>(POLLIN | (waiting_to_write_ ? POLLOUT : 0)), 0},
                       {line_.event_fd(), POLLIN, 0}};
    const int events =
        ::ppoll(ready, line_.event_fd() >= 0 ? 2 : 1, deadline ? &wait : nullptr, &g_wait_mask);
    if (events < 0 && errno != EINTR) fail("poll " + line_.path());
    if (events > 0) {
      if (ready[0].revents & POLLOUT) waiting_to_write_ = false;
      if (ready[0].revents & POLLIN) {
        read_chunk(speed_before);
      } else if (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        throw std::runtime_error(line_.path() + ": the line hung up");
      }
    }
    // Drained after reading, so that the writes of the bytes just read are
    // reported (or were, in an earlier iteration).
    slave_events_.clear();
    if (line_.drain_events(slave_events_)) {
      sent_speed_.reported(slave_events_, SteadyClock::now());
    } else {
      sent_speed_.lost_events();
    }
    judge_arrivals();
  }

  void read_chunk(int speed_before) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < kReadChunk) {
      const ssize_t count = ::read(line_.fd(), buffer, sizeof buffer);
      if (count > 0) {
        bytes.append(buffer, static_cast<std::size_t>(count));
        continue;
      }
      if (count == 0) throw std::runtime_error(line_.path() + ": the line hung up");
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      fail("read from " + line_.path());
    }
    if (bytes.empty()) return;
    Chunk chunk;
    chunk.bytes = std::move(bytes);
    chunk.speed_before = speed_before;
    chunk.speed_after = line_.pc_speed();
    chunk.read_at = SteadyClock::now();
    arrivals_.push_back(std::move(chunk));
  }

  // Moves the chunks whose speed is settled, in order, to the model's queue.
  void judge_arrivals() {
    while (!arrivals_.empty()) {
      Chunk& chunk = arrivals_.front();
      if (line_.event_fd() >= 0) {
        const SentSpeed::Judgement judgement = sent_speed_.judge(chunk.read_at, chunk.looks);
        if (judgement.wait) {
          ++chunk.looks;
          return;
        }
        chunk.sent_speed = judgement.speed;
      }
      const Time now = SteadyClock::now();
      chunk.ready_at = now;
      if (options_.pace) {
        chunk.ready_at = std::max(now, receive_free_at_) + line_time(chunk.bytes.size(), speed_of(chunk));
        receive_free_at_ = chunk.ready_at;
      }
      incoming_.push_back(std::move(chunk));
      arrivals_.pop_front();
    }
  }

  Terminal& terminal_;
  Line& line_;
  const SimOptions& options_;
  bool gap_between_pieces_ = false;
  SentSpeed sent_speed_;
  std::vector<SlaveEvent> slave_events_;
  std::deque<Chunk> arrivals_;  // read, speed not yet judged
  std::deque<Chunk> incoming_;  // judged, waiting for their line time
  std::deque<Piece> outgoing_;
  Time receive_free_at_{};
  Time next_write_at_{};
  bool waiting_to_write_ = false;
};

}  // namespace

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait must return on a signal
  sigset_t ours;
  sigemptyset(&ours);
  for (int number : {SIGTERM, SIGINT, SIGUSR1}) {
    ::sigaction(number, &action, nullptr);
    sigaddset(&ours, number);
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::sigprocmask(SIG_BLOCK, &ours, &g_wait_mask);
  for (int number : {SIGTERM, SIGINT, SIGUSR1}) sigdelset(&g_wait_mask, number);
}

void write_file_atomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(temporary);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      errno = error;
      fail(temporary);
    }
    done += static_cast<std::size_t>(written);
  }
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    fail(path);
  }
}

void serve(Terminal& terminal, Line& line, const SimOptions& options) {
  Server server(terminal, line, options);
  server.run();
}

}  // namespace kyrsim
