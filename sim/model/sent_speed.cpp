#include "sim/model/sent_speed.h"

namespace kyrsim {

namespace {

// kyrsim reads within a millisecond or two of a write; a write reported
// longer than this before a chunk was read belongs to an earlier chunk.
constexpr auto kWriteWindow = std::chrono::milliseconds(5);
// A judgement never waits longer than this many drains.
constexpr int kMostLooks = 20;

}  // namespace

void SentSpeed::sampled(int speed) {
  sample_ = speed;
  sample_after_write_ = write_session_ >= 0 && write_session_ == open_session_;
}

void SentSpeed::reported(const std::vector<SlaveEvent>& events, Time now) {
  ++drain_;
  bool opened = false;
  for (SlaveEvent event : events) {
    if (event == SlaveEvent::opened) {
      ++open_session_;
      opened = true;
    } else {
      write_session_ = open_session_;
      // Writes come in bursts; one entry per session and drain is enough.
      if (writes_.empty() || writes_.back().drain != drain_ || writes_.back().session != open_session_) {
        writes_.push_back(Write{drain_, open_session_, now});
      }
    }
  }
  if (sample_after_write_ && !opened) session_speeds_[open_session_] = sample_;
  sample_after_write_ = false;
}

void SentSpeed::lost_events() {
  ++open_session_;
  write_session_ = -1;
  writes_.clear();
  session_speeds_.clear();
  sample_after_write_ = false;
}

SentSpeed::Judgement SentSpeed::judge(Time read_at, int looks) {
  int session = -1;
  for (const Write& write : writes_) {
    if (write.at + kWriteWindow >= read_at) {
      session = write.session;
      break;
    }
  }
  if (session < 0) {
    if (looks == 0) return Judgement{true, 0};
    session = write_session_;
  }
  const auto known = session_speeds_.find(session);
  if (known == session_speeds_.end() && session >= 0 && session == open_session_ && looks < kMostLooks) {
    return Judgement{true, 0};  // its speed is learnt on the next drain
  }
  const int speed = known == session_speeds_.end() ? 0 : known->second;
  // The writes reported so far are this chunk's (or older); later chunks
  // come from the latest session that wrote, or a newer one.
  writes_.clear();
  session_speeds_.erase(session_speeds_.begin(), session_speeds_.lower_bound(write_session_));
  return Judgement{false, speed};
}

}  // namespace kyrsim
