// The upload's preparation of a large lookup file, side by side with
// `LC_ALL=C sort` of the same file, and the preparation's peak memory.
//
//   build/bench/upload_prepare_bench [--lines=N] [Google Benchmark flags]
//
// The file (default 1,000,000 lines; a header line, then a 13-digit barcode
// and five fields, comma separated, CR LF, in random order) is made once in
// a temporary folder. The repetitions of the benchmarks run interleaved in
// random order, so that a busy spell of a shared machine hits all of them
// alike; compare the medians.
//
//   BM_PrepareTables   prepare_tables (prepared copy and upload buffer) in
//                      this process, the file already read.
//   BM_PrepareFresh    the same in a fresh process, as the program meets it:
//                      reading the file, then prepare_tables (the time is
//                      both). Counters: peak_MB, how far the resident set
//                      grew over the process's start; peak_per_file, that
//                      growth over the file's size (it should stay under 10).
//   BM_SortCommand     `LC_ALL=C sort -o OUT FILE` as a child process; the
//                      preparation should take no longer. Counter cpu_s:
//                      the child's user and system time (sort uses several
//                      threads).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "tests/support/measure.h"
#include "tests/support/temp_dir.h"
#include "upload/prepare.h"

namespace {

namespace fs = std::filesystem;
using kyr::testsupport::ChildRun;
using kyr::testsupport::run_measured;
using kyr::testsupport::status_kb;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLinesFlag = "--lines=";
constexpr std::string_view kPeakFlag = "--peak-of-prepare=";
constexpr int kRepetitions = 5;

std::size_t g_lines = 1'000'000;

// A shop's goods list: barcode, name, price, unit, shelf, stock.
std::string lookup_text(std::size_t lines) {
  static constexpr std::array<std::string_view, 16> kWords = {"Green", "Tea",    "Apple", "Salt",  "Sugar",  "Rice",
                                                              "Milk",  "Soap",   "Paper", "Juice", "Noodle", "Bread",
                                                              "Oil",   "Coffee", "Water", "Candy"};
  static constexpr std::array<std::string_view, 6> kUnits = {"pc", "box", "kg", "bag", "btl", "can"};
  std::mt19937_64 random(20240101);
  const auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  std::string text = "CODE,NAME,PRICE,UNIT,SHELF,STOCK\r\n";
  text.reserve(lines * 50);  // about 48 bytes a line
  char line[128];
  for (std::size_t i = 0; i < lines; ++i) {
    const unsigned long long code = 6900000000000ULL + random() % 100000000000ULL;
    const int size =
        std::snprintf(line, sizeof line, "%llu,%s %s %u,%u.%02u,%s,%c%02u,%u\r\n", code, kWords[below(16)].data(),
                      kWords[below(16)].data(), below(1000), below(200), below(100), kUnits[below(6)].data(),
                      static_cast<char>('A' + below(8)), below(40), below(1000));
    text.append(line, static_cast<std::size_t>(size));
  }
  return text;
}

kyr::TableLayout goods_layout() { return kyr::TableLayout{.cp = kyr::CodePage::gbk, .separator = L","}; }

// Called as the program's would be, at a cost that does not count.
const kyr::PrepareProgress kIgnoredProgress = [](std::size_t, std::size_t) {};

// The file, made on first use and kept for the whole run.
struct LookupFixture {
  kyr::testsupport::TempDir dir{"kyr-upload-bench-"};
  fs::path file = dir.path() / "goods.txt";
  std::vector<kyr::LookupFile> files;

  LookupFixture() {
    files.push_back({L"goods.txt", lookup_text(g_lines)});
    kyr::write_bytes(file, files[0].bytes);
  }
  static LookupFixture& get() {
    static LookupFixture fixture;
    return fixture;
  }
};

void BM_PrepareTables(benchmark::State& bench) {
  const LookupFixture& fixture = LookupFixture::get();
  for (auto _ : bench) {
    const kyr::Preparation preparation = kyr::prepare_tables(fixture.files, true, goods_layout(), kIgnoredProgress);
    benchmark::DoNotOptimize(preparation.buffer.data());
  }
  bench.counters["lines"] = static_cast<double>(g_lines);
}

// The child of BM_PrepareFresh: prints the peak and start resident sets in
// KB and the seconds the work took.
int peak_of_prepare(const fs::path& file) {
  const long start_kb = status_kb("VmRSS");
  const auto start = Clock::now();
  std::vector<kyr::LookupFile> files;
  files.push_back({file.filename().wstring(), kyr::read_bytes(file)});
  const kyr::Preparation preparation = kyr::prepare_tables(files, true, goods_layout(), kIgnoredProgress);
  benchmark::DoNotOptimize(preparation.buffer.data());
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%ld %ld %.6f\n", status_kb("VmHWM"), start_kb, seconds);
  return 0;
}

void BM_PrepareFresh(benchmark::State& bench) {
  const LookupFixture& fixture = LookupFixture::get();
  const fs::path output = fixture.dir.path() / "peak.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  long peak_kb = 0;
  long start_kb = 0;
  for (auto _ : bench) {
    run_measured({self, std::string(kPeakFlag) + fixture.file.string()}, {}, output);
    double seconds = 0;
    std::istringstream(kyr::read_bytes(output)) >> peak_kb >> start_kb >> seconds;
    bench.SetIterationTime(seconds);
  }
  const double growth_bytes = static_cast<double>(peak_kb - start_kb) * 1024.0;
  bench.counters["peak_MB"] = growth_bytes / 1e6;
  bench.counters["file_MB"] = static_cast<double>(fixture.files[0].bytes.size()) / 1e6;
  bench.counters["peak_per_file"] = growth_bytes / static_cast<double>(fixture.files[0].bytes.size());
}

void BM_SortCommand(benchmark::State& bench) {
  const LookupFixture& fixture = LookupFixture::get();
  const fs::path sorted = fixture.dir.path() / "sorted.txt";
  double cpu_seconds = 0;
  for (auto _ : bench) {
    const ChildRun run = run_measured({"sort", "-o", sorted.string(), fixture.file.string()}, {"LC_ALL=C"}, "/dev/null");
    bench.SetIterationTime(run.seconds);
    cpu_seconds = run.cpu_seconds;
  }
  bench.counters["cpu_s"] = cpu_seconds;
}

BENCHMARK(BM_PrepareTables)->Iterations(1)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareFresh)->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortCommand)->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]).starts_with(kPeakFlag))
    return peak_of_prepare(std::string_view(argv[1]).substr(kPeakFlag.size()));
  // Interleaved by default; a later flag of the caller's overrides it.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args{argv[0], interleave.data()};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kLinesFlag)) {
      g_lines = std::stoul(std::string(arg.substr(kLinesFlag.size())));
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
