// Every fuzz target's corpus and reproducers, replayed: the inputs that once
// found a fault, and the seeds, must pass on every build, with or without
// clang and the sanitizers. The inputs of faults that wait for their fix
// (pending/) run only when asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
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

struct NamedTarget {
  std::string name;
  kyr::fuzz::Target target;

  friend void PrintTo(const NamedTarget& named, std::ostream* out) { *out << named.name; }
};

std::vector<NamedTarget> named_targets() {
  std::vector<NamedTarget> all;
  for (const auto& [name, target] : kyr::fuzz::registered_targets()) all.push_back({name, target});
  return all;
}

// Whether the inputs of faults that wait for their fix run too
// (KYR_FUZZ_PENDING=1): once one passes, it moves to reproducers/.
bool pending_asked_for() {
  const char* asked = std::getenv("KYR_FUZZ_PENDING");
  return asked != nullptr && std::string_view(asked) == "1";
}

class FuzzReplay : public testing::TestWithParam<NamedTarget> {};

TEST_P(FuzzReplay, CorpusAndReproducersPass) {
  const auto& [name, target] = GetParam();
  const std::vector<fs::path> corpus = files_in(kFuzzDir / "corpus" / name);
  // A target without seeds would pass here by running nothing.
  EXPECT_FALSE(corpus.empty()) << "fuzz/corpus/" << name << " holds no input";
  for (const fs::path& file : corpus) replay(target, file);
  for (const fs::path& file : files_in(kFuzzDir / "reproducers" / name)) replay(target, file);
  if (pending_asked_for())
    for (const fs::path& file : files_in(kFuzzDir / "pending" / name)) replay(target, file);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(named_targets()),
                         [](const testing::TestParamInfo<NamedTarget>& param) { return param.param.name; });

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
