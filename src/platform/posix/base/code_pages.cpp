// The code page tables of platform/code_pages.h on POSIX systems: iconv, with
// descriptors opened once per thread, code page and direction.
#include <iconv.h>

#include <cerrno>

#include "platform/code_pages.h"

namespace kyr {
namespace {

static_assert(sizeof(wchar_t) == 4, "iconv's WCHAR_T is assumed to be UCS-4");

// Windows' names first, since those are the tables the system's files were
// written with; the plain names for iconv builds that lack the aliases.
constexpr const char* kCharsetNames[2][2] = {{"CP936", "GBK"}, {"CP950", "BIG5"}};

const iconv_t kUnopened = nullptr;
const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);

ConversionStep::Stop stop_of(int error) {
  switch (error) {
    case 0: return ConversionStep::Stop::done;
    case E2BIG: return ConversionStep::Stop::full;
    case EINVAL: return ConversionStep::Stop::incomplete;
    default: return ConversionStep::Stop::invalid;
  }
}

// iconv descriptors carry conversion state, so each thread keeps its own;
// after a stop at an invalid or cut-off sequence the state is reset, so that
// every call starts afresh.
class IconvConverter : public CodePageConverter {
 public:
  explicit IconvConverter(int index) : index_(index) {}
  ~IconvConverter() override {
    for (iconv_t cd : {to_wide_, from_wide_})
      if (cd != kUnopened && cd != kFailed) iconv_close(cd);
  }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  ConversionStep decode(std::string_view bytes, wchar_t* out, std::size_t room) override {
    return convert(descriptor(to_wide_, true), bytes.data(), bytes.size(), reinterpret_cast<char*>(out),
                   room * sizeof(wchar_t), 1, sizeof(wchar_t));
  }

  ConversionStep encode(std::wstring_view text, char* out, std::size_t room) override {
    return convert(descriptor(from_wide_, false), reinterpret_cast<const char*>(text.data()),
                   text.size() * sizeof(wchar_t), out, room, sizeof(wchar_t), 1);
  }

 private:
  iconv_t descriptor(iconv_t& cd, bool to_wide) {
    if (cd != kUnopened) return cd;
    cd = kFailed;
    for (const char* name : kCharsetNames[index_]) {
      cd = to_wide ? iconv_open("WCHAR_T", name) : iconv_open(name, "WCHAR_T");
      if (cd != kFailed) break;
    }
    return cd;
  }

  // One call of iconv; the sizes count bytes, the step counts elements.
  static ConversionStep convert(iconv_t cd, const char* in, std::size_t in_size, char* out,
                                std::size_t out_size, std::size_t in_unit, std::size_t out_unit) {
    // No table at all: nothing converts.
    if (cd == kFailed) return {.read = 0, .written = 0, .stop = ConversionStep::Stop::invalid};
    char* in_next = const_cast<char*>(in);
    std::size_t in_left = in_size;
    char* out_next = out;
    std::size_t out_left = out_size;
    const std::size_t result = iconv(cd, &in_next, &in_left, &out_next, &out_left);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    const ConversionStep::Stop stop = stop_of(error);
    if (stop == ConversionStep::Stop::invalid || stop == ConversionStep::Stop::incomplete)
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return {.read = (in_size - in_left) / in_unit, .written = (out_size - out_left) / out_unit, .stop = stop};
  }

  int index_;
  iconv_t to_wide_ = kUnopened;
  iconv_t from_wide_ = kUnopened;
};

}  // namespace

CodePageConverter& code_page_converter(CodePage cp) {
  thread_local IconvConverter converters[2] = {IconvConverter(0), IconvConverter(1)};
  return converters[cp == CodePage::big5 ? 1 : 0];
}

}  // namespace kyr
