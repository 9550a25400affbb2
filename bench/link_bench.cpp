// Send-and-acknowledge exchanges against kyrsim pacing at the line rate of
// 115200 bit/s: how close the PC's side of the dialogue comes to what the
// line allows. Counters: line_ratio (line time / real time, 1.0 is the
// line's limit) and overhead_us (what the PC adds per exchange).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

#include "link/replies.h"
#include "platform/posix/posix_platform.h"
#include "session/state.h"

namespace {

using namespace std::chrono_literals;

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

// kyrsim on a pseudo-terminal for the life of the benchmark.
class Simulator {
 public:
  explicit Simulator(int speed) {
    dir_ = std::filesystem::temp_directory_path() / ("kyr-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    link_ = dir_ / "ttyKYR";
    const auto ready = dir_ / "ready";
    std::vector<std::string> args{KYRSIM_BIN, "--speed", std::to_string(speed), "--pace",
                                  "--link", link_.string(), "--ready", ready.string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 400 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(5ms);
  }
  ~Simulator() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    std::filesystem::remove_all(dir_);
  }
  std::string link() const { return link_.string(); }

 private:
  pid_t pid_ = -1;
  std::filesystem::path dir_;
  std::filesystem::path link_;
};

void BM_SendAndAcknowledge(benchmark::State& bench) {
  constexpr int kSpeed = 115200;
  Simulator simulator(kSpeed);
  kyr::PosixSerialPort port({simulator.link()});
  kyr::RealClock clock;
  kyr::PosixSystem system;
  kyr::PosixProcesses processes;
  NullWindow window;
  kyr::State state{kyr::Devices{window, port, clock, system, processes}};
  port.set_port_number(1);
  port.set_settings(kyr::kSettings115200);
  port.open();

  // "ECHO" CR out, "%" back: 6 bytes of 10 bits.
  constexpr double kLineSecondsPerExchange = 6 * 10.0 / kSpeed;
  std::int64_t exchanges = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : bench) {
    kyr::send_line(state, L"ECHO");
    kyr::rec_ok(state);
    ++exchanges;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double per_exchange = seconds / static_cast<double>(exchanges);
  bench.counters["line_ratio"] = kLineSecondsPerExchange / per_exchange;
  bench.counters["overhead_us"] = (per_exchange - kLineSecondsPerExchange) * 1e6;
}
BENCHMARK(BM_SendAndAcknowledge)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
