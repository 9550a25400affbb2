// The headless window's standard input: one long line (no line feed until
// its end) written through a pipe in pieces while an input box waits for it.
// The time per byte should not grow with the line's length.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/posix/headless_window.h"

namespace {

void write_all(int fd, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t count = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (count <= 0) return;
    at += static_cast<std::size_t>(count);
  }
}

void LongInputLine(benchmark::State& state) {
  const std::string line(static_cast<std::size_t>(state.range(0)), 'x');
  std::FILE* null_out = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    int input[2];
    if (::pipe(input) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    {
      kyr::HeadlessWindow window(input[0], null_out, null_out);
      std::thread writer([&] {
        write_all(input[1], line);
        write_all(input[1], "\n");
      });
      const auto answer = window.input_box(L"p", L"t", L"");
      writer.join();
      benchmark::DoNotOptimize(answer);
    }
    ::close(input[0]);
    ::close(input[1]);
  }
  std::fclose(null_out);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LongInputLine)->RangeMultiplier(4)->Range(1 << 20, 32 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
