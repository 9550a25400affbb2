// Every fuzz target's corpus and reproducers, replayed: the inputs that once
// found a fault, and the seeds, must pass on every build, with or without
// clang and the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFuzzDir = KYR_FUZZ_DIR;

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one input; the failure names the file and what broke.
void replay(kyr::fuzz::Target target, const fs::path& file) {
  const std::string input = contents(file);
  const std::string name = file.parent_path().parent_path().filename().string() + "/" +
                           file.parent_path().filename().string() + "/" + file.filename().string();
  try {
    target(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  } catch (const kyr::fuzz::PropertyBroken& broken) {
    ADD_FAILURE() << name << ": property " << broken.property << " broken: " << broken.detail;
  } catch (const std::exception& error) {
    ADD_FAILURE() << name << ": exception escaped: " << error.what();
  } catch (...) {
    ADD_FAILURE() << name << ": exception escaped";
  }
}

class FuzzReplay : public testing::TestWithParam<std::pair<std::string, kyr::fuzz::Target>> {};

TEST_P(FuzzReplay, CorpusAndReproducersPass) {
  const auto& [name, target] = GetParam();
  const std::vector<fs::path> corpus = files_in(kFuzzDir / "corpus" / name);
  // A target without seeds would pass here by running nothing.
  EXPECT_FALSE(corpus.empty()) << "fuzz/corpus/" << name << " holds no input";
  for (const fs::path& file : corpus) replay(target, file);
  for (const fs::path& file : files_in(kFuzzDir / "reproducers" / name)) replay(target, file);
}

// The inputs of faults that wait for their fix, run only when asked for
// (KYR_FUZZ_PENDING=1): once one passes, it moves to reproducers/.
TEST_P(FuzzReplay, PendingPassWhenAskedFor) {
  const char* asked = std::getenv("KYR_FUZZ_PENDING");
  if (asked == nullptr || std::string_view(asked) != "1") GTEST_SKIP() << "KYR_FUZZ_PENDING=1 runs fuzz/pending/";
  const auto& [name, target] = GetParam();
  for (const fs::path& file : files_in(kFuzzDir / "pending" / name)) replay(target, file);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(kyr::fuzz::registered_targets()),
                         [](const testing::TestParamInfo<FuzzReplay::ParamType>& param) { return param.param.first; });

// Every folder of inputs belongs to a target, so that none is skipped
// unseen (a target renamed, a folder misspelt).
TEST(FuzzReplayFolders, EachFolderHasItsTarget) {
  std::set<std::string> names;
  for (const auto& [name, target] : kyr::fuzz::registered_targets()) names.insert(name);
  for (const char* kind : {"corpus", "reproducers", "pending"}) {
    if (!fs::is_directory(kFuzzDir / kind)) continue;
    for (const auto& entry : fs::directory_iterator(kFuzzDir / kind)) {
      if (!entry.is_directory()) continue;
      EXPECT_TRUE(names.contains(entry.path().filename().string()))
          << "fuzz/" << kind << "/" << entry.path().filename().string() << " has no target";
    }
  }
}

}  // namespace
