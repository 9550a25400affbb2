// What the fuzz targets share.
//
// A target is a function from an input (any bytes) to nothing, that feeds
// the input to one of the program's parsers and checks what must hold
// whatever the input: no crash, no undefined behaviour, and the target's own
// properties. The same source builds two ways:
// - a libFuzzer program of its own (KYR_FUZZ, clang, tools/fuzz.sh): a
//   broken property aborts, and libFuzzer keeps the input as a reproducer;
// - a function of the replay test (fuzz_replay, the normal build): every
//   file of the target's corpus and reproducers runs through it, and a broken
//   property fails the test with the file named.
//
// Targets that read several files take them from one input, one after the
// other, each ended by a line "~~~" (see input_files). The first file of
// such an input is always the target's options: a small INI text whose
// [Fuzz] section says what the PC would otherwise know (the code page, the
// terminal's number, the build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"

namespace kyr::fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

#ifdef KYR_FUZZ_REPLAY
// The replay test's targets, by name: the name is the folder of the
// target's corpus and reproducers.
bool register_target(const char* name, Target target);
const std::vector<std::pair<std::string, Target>>& registered_targets();

#define KYR_FUZZ_TARGET(name)                                                                     \
  static int kyr_fuzz_target_##name(const std::uint8_t* data, std::size_t size);                  \
  [[maybe_unused]] static const bool kyr_fuzz_registered_##name =                                 \
      ::kyr::fuzz::register_target(#name, kyr_fuzz_target_##name);                               \
  static int kyr_fuzz_target_##name(const std::uint8_t* data, std::size_t size)
#else
#define KYR_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#endif

// What the replay test reports for a broken property.
struct PropertyBroken {
  std::string property;
  std::string detail;
};

// A property failed for this input. The fuzz build prints it and aborts, so
// that libFuzzer keeps the input; the replay build throws PropertyBroken.
// In the fuzz build, a property named in the environment variable
// KYR_FUZZ_IGNORE (names separated by ",") is only counted, not reported:
// a finding that waits for its fix then no longer stops the search for
// others. The call returns in that case.
void broken(std::string_view property, std::string_view detail);

inline void check(bool holds, std::string_view property, std::string_view detail = {}) {
  if (!holds) broken(property, detail);
}

// Bytes and texts shown in a property's detail: printable ASCII as it is,
// every other byte or character as \xNN or \x{NNNN}.
std::string shown(std::string_view bytes);
std::string shown(std::wstring_view text);

inline std::string_view as_bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The files of an input: the pieces between the separator lines "~~~" (the
// bytes LF, "~~~", LF). A file never ends with the LF before a separator;
// the last file runs to the end of the input.
std::vector<std::string_view> input_files(std::string_view input);

// The file at `index`, or the empty text when the input has fewer.
inline std::string_view file_at(const std::vector<std::string_view>& files, std::size_t index) {
  return index < files.size() ? files[index] : std::string_view();
}

// The options file: the keys of its [Fuzz] section.
class Options {
 public:
  explicit Options(std::string_view bytes) : ini_(IniFile::parse(bytes, CodePage::gbk)) {}

  // BIG5=1: Big5, the code page under language 1028; else GBK.
  CodePage code_page() const { return flag(L"BIG5") ? CodePage::big5 : CodePage::gbk; }
  std::wstring text(std::wstring_view key) const { return ini_.get(L"Fuzz", key); }
  double number(std::wstring_view key) const;
  bool flag(std::wstring_view key) const { return number(key) > 0; }

 private:
  IniFile ini_;
};

// A text file's bytes as the program reads them into text (load_text): the
// current build drops NUL characters, the older one keeps them.
std::wstring text_file(std::string_view bytes, CodePage cp, bool keeps_nul = false);

// A count or width read from the settings (the number value, rounded half
// to even; 0 when not above 0), or `too_large` when it is above `limit`: a
// setting that large is refused by the settings reader, or asks for that
// much memory, and says nothing about the parser under test.
inline constexpr std::size_t too_large = static_cast<std::size_t>(-1);
std::size_t count_setting(std::wstring_view text, double limit);

}  // namespace kyr::fuzz
