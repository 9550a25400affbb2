// The download's conversion of a large reply: split into files, subtotal,
// column map with a master look-up, fixed widths; and its peak memory.
//
//   build/bench/download_convert_bench [--records=N] [Google Benchmark flags]
//
// The reply (default 1,000,000 records) carries two files: "1" (nine records
// in ten) and "2" (every tenth record), each record a 13-digit barcode,
// quantity, price, shelf, then its counter, date and time as extra parts,
// and a trailer character. File 2 has a subtotal rule (quantities summed per
// barcode). Both files are mapped to six columns: barcode, the name from a
// 100,000-line master in random order (one look-up per record; one record in
// twenty has a barcode the master lacks), quantity, price rounded to one
// decimal, terminal number, date and time; then cut to fixed widths and
// encoded in the code page, as the files are written.
//
//   BM_Convert       the whole conversion in this process, the reply already
//                    received. Counters: the stages' milliseconds (split_ms,
//                    index_ms for the master index, subtotal_ms, map_ms for
//                    mapping, widths and encoding) and the records mapped.
//   BM_ConvertFresh  the same in a fresh process (the time is the
//                    conversion's only). Counters: peak_MB, how far the
//                    resident set grew over what the reply and the master
//                    text already took; reply_MB, their size in memory
//                    (4 bytes a character).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "download/columns.h"
#include "download/records.h"
#include "platform/files.h"
#include "tests/support/measure.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kyr::testsupport::run_measured;
using kyr::testsupport::status_kb;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kRecordsFlag = "--records=";
constexpr std::string_view kPeakFlag = "--peak-of-convert";
constexpr int kRepetitions = 5;
constexpr std::size_t kMasterLines = 100'000;

constexpr std::wstring_view kFieldSep = L",";
constexpr std::wstring_view kRecordSep = L"\r\n";
constexpr std::wstring_view kColumnMap = L"stock,1,Code,101,Name,2,Qty,3,Price,991,Term,993,Time";
constexpr std::wstring_view kSubtotalRule = L"2";  // the quantity
constexpr std::wstring_view kFixSpec = L"13,24,4,8,3,20";
constexpr std::wstring_view kSubtotalFile = L"2";

std::size_t g_records = 1'000'000;

struct Download {
  std::wstring master_text;
  std::wstring reply;
};

// A shop's goods (barcode, name, unit) and a day's stocktaking of them.
Download make_download(std::size_t records) {
  static constexpr std::array<const wchar_t*, 8> kWords = {L"Green", L"Tea",  L"Apple", L"Salt",
                                                           L"Rice",  L"Milk", L"Soap",  L"Juice"};
  std::mt19937_64 random(20240315);
  const auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  Download download;
  std::vector<unsigned long long> barcodes(kMasterLines);
  wchar_t line[160];
  download.master_text.reserve(kMasterLines * 40);
  for (unsigned long long& code : barcodes) {
    code = 6900000000000ULL + random() % 100000000000ULL;
    const int size = std::swprintf(line, std::size(line), L"%llu,%ls %ls %u,pc\r\n", code, kWords[below(8)],
                                   kWords[below(8)], below(1000));
    download.master_text.append(line, static_cast<std::size_t>(size));
  }
  download.reply.reserve(records * 72);
  for (std::size_t i = 0; i < records; ++i) {
    const unsigned long long code = i % 20 == 19 ? 1000000000000ULL + i : barcodes[below(kMasterLines)];
    // identifier, barcode, quantity, price, shelf, two empty fields; counter,
    // date and time after a 06 each; the trailer T.
    const int size = std::swprintf(line, std::size(line),
                                   L"%ls\x03%llu\x03%u\x03%u.%02u\x03%lc%02u\x03\x03"
                                   L"\x06%zX\x06%X%02X%02X\x06%02X%02X%02XT\x02",
                                   i % 10 == 9 ? L"2" : L"1", code, 1 + below(99), below(200), below(100),
                                   static_cast<wint_t>(L'A' + below(8)), below(40), i, 0x7E8u, 1 + below(12),
                                   1 + below(28), below(24), below(60), below(60));
    download.reply.append(line, static_cast<std::size_t>(size));
  }
  return download;
}

const Download& shared_download() {
  static const Download download = make_download(g_records);
  return download;
}

struct Stages {
  double split = 0, index = 0, subtotal = 0, map = 0;
  std::size_t mapped = 0;
};

double seconds_since(Clock::time_point& start) {
  const auto now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - start).count();
  start = now;
  return seconds;
}

// The conversion as the download runs it: every file mapped, cut to its
// widths and encoded, the mapped text kept beside the cut one (the backup
// gets the mapped text): what the download writes.
Stages convert(const Download& download) {
  Stages stages;
  auto start = Clock::now();
  const kyr::StreamLayout layout{std::wstring(kFieldSep), std::wstring(kRecordSep),
                                 [](std::wstring_view) { return true; }};
  kyr::ReceivedRecords received = kyr::split_records(download.reply, layout);
  stages.split = seconds_since(start);
  const kyr::MasterIndex master(download.master_text, std::wstring(kFieldSep));
  stages.index = seconds_since(start);

  kyr::ColumnSettings settings{.title_line = true, .point_col = 2, .point_dec = 1, .term_id = 12,
                               .field_sep = std::wstring(kFieldSep), .record_sep = std::wstring(kRecordSep),
                               .master = &master};
  settings.progress = [&stages](std::size_t) { ++stages.mapped; };
  for (kyr::ReceivedFile& file : received.files) {
    std::wstring text = std::move(file.text);
    if (file.id == kSubtotalFile) {
      text = kyr::apply_subtotal(text, kSubtotalRule, kFieldSep, kRecordSep);
      stages.subtotal += seconds_since(start);
    }
    const kyr::EncodedFile encoded = kyr::encode_file(text, kColumnMap, settings, {kFixSpec, false}, kyr::CodePage::gbk);
    stages.map += seconds_since(start);
    benchmark::DoNotOptimize(encoded.fixed.data());
  }
  return stages;
}

void BM_Convert(benchmark::State& bench) {
  const Download& download = shared_download();
  Stages stages;
  for (auto _ : bench) stages = convert(download);
  bench.counters["split_ms"] = stages.split * 1e3;
  bench.counters["index_ms"] = stages.index * 1e3;
  bench.counters["subtotal_ms"] = stages.subtotal * 1e3;
  bench.counters["map_ms"] = stages.map * 1e3;
  bench.counters["mapped"] = static_cast<double>(stages.mapped);
}

// The child of BM_ConvertFresh: makes the download, sets the peak back to
// what it takes (writing 5 to clear_refs), converts, and prints the peak and
// start resident sets in KB and the seconds the conversion took.
int peak_of_convert() {
  const Download download = make_download(g_records);
  std::ofstream("/proc/self/clear_refs") << "5";
  const long start_kb = status_kb("VmRSS");
  const auto start = Clock::now();
  convert(download);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%ld %ld %.6f\n", status_kb("VmHWM"), start_kb, seconds);
  return 0;
}

void BM_ConvertFresh(benchmark::State& bench) {
  kyr::testsupport::TempDir dir{"kyr-download-bench-"};
  const fs::path output = dir.path() / "peak.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  long peak_kb = 0;
  long start_kb = 0;
  for (auto _ : bench) {
    run_measured({self, std::string(kPeakFlag), std::string(kRecordsFlag) + std::to_string(g_records)}, {}, output);
    double seconds = 0;
    std::istringstream(kyr::read_bytes(output)) >> peak_kb >> start_kb >> seconds;
    bench.SetIterationTime(seconds);
  }
  const Download& download = shared_download();
  const double reply_bytes = static_cast<double>(download.reply.size() + download.master_text.size()) * sizeof(wchar_t);
  bench.counters["peak_MB"] = static_cast<double>(peak_kb - start_kb) * 1024.0 / 1e6;
  bench.counters["reply_MB"] = reply_bytes / 1e6;
}

BENCHMARK(BM_Convert)->Iterations(1)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFresh)->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bool peak_child = false;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kRecordsFlag)) {
      g_records = std::stoul(std::string(arg.substr(kRecordsFlag.size())));
    } else if (arg == kPeakFlag) {
      peak_child = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (peak_child) return peak_of_convert();
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
