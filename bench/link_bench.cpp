// Send-and-acknowledge exchanges against kyrsim pacing at the line rate of
// 115200 bit/s: how close the PC's side of the dialogue comes to what the
// line allows. Counters: line_ratio (line time / real time, 1.0 is the
// line's limit) and overhead_us (what the PC adds per exchange).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "link/replies.h"
#include "platform/posix/posix_platform.h"
#include "session/state.h"
#include "tests/support/kyrsim_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands in for the front end: it draws nothing, input_box gives no answer and button_left reports
// the hidden position, so State can run the link with no display.
class NullWindow : public kyr::Window {
 public:
  void set_events(kyr::WindowEvents*) override {}
  void set_title(std::wstring_view) override {}
  std::wstring title() const override { return {}; }
  void set_button_caption(kyr::Button, std::wstring_view) override {}
  void set_button_left(kyr::Button, int) override {}
  int button_left(kyr::Button) const override { return kyr::kButtonHiddenLeft; }
  void set_label_text(std::wstring_view) override {}
  std::wstring label_text() const override { return {}; }
  void set_label_visible(bool) override {}
  bool label_visible() const override { return false; }
  void set_progress(long, long) override {}
  void set_timer_interval(int) override {}
  int timer_interval() const override { return 0; }
  void message_box(kyr::BoxIcon, std::wstring_view, std::wstring_view) override {}
  std::optional<std::wstring> input_box(std::wstring_view, std::wstring_view, std::wstring_view) override {
    return std::nullopt;
  }
  void do_events() override {}
  void show() override {}
  int run() override { return 0; }
  void quit() override {}
};

void BM_SendAndAcknowledge(benchmark::State& bench) {
  constexpr int kSpeed = 115200;
  const kyr::testsupport::TempDir dir("kyr-bench-");
  // kyrsim paces its side at kSpeed, so each reply arrives no sooner than the line would carry it.
  kyr::testsupport::KyrsimProcess simulator(dir.path(), {.speed = kSpeed, .pace = true});
  kyr::PosixSerialPort port({simulator.link().string()});
  kyr::RealClock clock;
  kyr::PosixSystem system;
  kyr::PosixProcesses processes;
  NullWindow window;
  kyr::State state{kyr::Devices{window, port, clock, system, processes}};
  // The port takes its number and line settings before open(); the settings match the simulator's
  // speed.
  port.set_port_number(1);
  port.set_settings(kyr::kSettings115200);
  port.open();

  // "ECHO" CR out, "%" back: 6 bytes of 10 bits.
  constexpr double kLineSecondsPerExchange = 6 * 10.0 / kSpeed;
  std::int64_t exchanges = 0;
  // Timed by hand around the whole loop, so the figures cover exactly the counted exchanges.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : bench) {
    kyr::send_line(state, L"ECHO");
    // Reads the acknowledgement of the ECHO, so each exchange is a full round trip.
    kyr::rec_ok(state);
    ++exchanges;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double per_exchange = seconds / static_cast<double>(exchanges);
  // Each exchange needs 60/115200 s, about 520.8 µs, on the line; if one takes 600 µs, line_ratio
  // is about 0.87 and overhead_us about 79.
  bench.counters["line_ratio"] = kLineSecondsPerExchange / per_exchange;
  bench.counters["overhead_us"] = (per_exchange - kLineSecondsPerExchange) * 1e6;
}
// Fixed at 1000 exchanges, which is the count the per-exchange figures divide by.
BENCHMARK(BM_SendAndAcknowledge)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
