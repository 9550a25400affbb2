/*
 * Turns kyrsim's argument list into SimOptions, checking each value and throwing UsageError with a
 * message that names the bad option. parse_options walks the arguments once. Options that take a
 * value fetch it through a lambda that also advances the loop index, so a value is never read as
 * an option. Whole numbers go through whole_number and the id through strtod, and each range is
 * checked before narrowing to int. A repeated option keeps its last value, and the rule joining
 * --device and --link is checked after the loop so their order does not matter.
 */
#include "sim/kyrsim/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kyrsim {

namespace {

// from_chars takes an optional minus but no plus sign or spaces. Comparing stop with end rejects
// trailing text: "19200x" stops at the x. A value too large for long long comes back as an error
// code, so both cases end in UsageError.
long long whole_number(const std::string& option, const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    throw UsageError(option + ": \"" + text + "\" is not a whole number");
  }
  return value;
}

}  // namespace

std::string usage_text() {
  return "Usage: kyrsim [options]\n"
         "Serves a simulated KYR terminal on a new pseudo-terminal (or a serial\n"
         "device) and prints the path the PC program should open.\n"
         "\n"
         "  --speed 19200|115200  speed the terminal listens at first (19200)\n"
         "  --id N                id the terminal reports; -1 = none (-1)\n"
         "  --flash-type N        flash type it reports; 8 = larger data area (0)\n"
         "  --silent-after N      answer nothing after N lines\n"
         "  --split N             send every reply in N pieces\n"
         "  --noise TEXT          send TEXT before the first reply\n"
         "  --pace                send and read at the line rate of the current\n"
         "                        speed (10 bits a byte); a pty has none\n"
         "  --device PATH         serve on this serial device instead of a pty\n"
         "  --link PATH           make PATH a symlink to the pty (removed at exit)\n"
         "  --dump PATH           write the state dump to PATH at exit and on SIGUSR1\n"
         "  --ready PATH          write the served path to PATH once serving\n"
         "  --records PATH        records the terminal holds (served by >DATA), one\n"
         "                        a line, fields separated by byte 03 as it sends them\n"
         "  --plus-records PATH   the same for >DATA+\n"
         "  --help                this text\n"
         "\n"
         "Ends on SIGTERM or SIGINT, writing the dump first.\n";
}

SimOptions parse_options(const std::vector<std::string>& args) {
  SimOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Throws when the option is the last argument; otherwise it takes the next argument whatever
    // it looks like, so "--noise --pace" makes "--pace" the noise text.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    // Only sets a flag; parsing goes on, so a later bad argument still throws.
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--pace") {
      options.pace = true;
    } else if (option == "--speed") {
      const long long speed = whole_number(option, value());
      if (speed != 19200 && speed != 115200) throw UsageError("--speed: the terminal listens at 19200 or 115200");
      options.terminal.speed = static_cast<int>(speed);
    } else if (option == "--id") {
      const std::string& text = value();
      char* end = nullptr;
      // strtod accepts fractions and exponents, so "1e3" gives 1000. An empty text would parse as
      // 0 with *end already '\0', hence the separate empty test. Overflow gives infinity and "nan"
      // parses, and isfinite turns both away.
      const double id = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !std::isfinite(id)) {
        throw UsageError("--id: \"" + text + "\" is not a number");
      }
      options.terminal.id = id;
    } else if (option == "--flash-type") {
      const long long type = whole_number(option, value());
      // The range is checked while the value is still long long, so 40000 is refused rather than
      // wrapped by the cast.
      if (type < -32768 || type > 32767) throw UsageError("--flash-type: out of range");
      options.terminal.flash_type = static_cast<int>(type);
    } else if (option == "--silent-after") {
      const long long lines = whole_number(option, value());
      if (lines < 0 || lines > 1000000000) throw UsageError("--silent-after: expects 0 or more lines");
      options.terminal.faults.silent_after_lines = static_cast<int>(lines);
    } else if (option == "--split") {
      const long long pieces = whole_number(option, value());
      if (pieces < 1 || pieces > 4096) throw UsageError("--split: expects 1 to 4096 pieces");
      options.terminal.faults.split_replies = static_cast<int>(pieces);
    } else if (option == "--noise") {
      options.terminal.faults.noise = value();
    } else if (option == "--device") {
      options.device = value();
    } else if (option == "--link") {
      options.link_path = value();
    } else if (option == "--dump") {
      options.dump_path = value();
    } else if (option == "--ready") {
      options.ready_path = value();
    } else if (option == "--records") {
      options.records_path = value();
    } else if (option == "--plus-records") {
      options.plus_records_path = value();
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  // Because this runs after the loop, "--link x --device y" and the reverse order fail alike.
  if (!options.device.empty() && !options.link_path.empty()) {
    throw UsageError("--link makes a link to the pty; it does not go with --device");
  }
  return options;
}

}  // namespace kyrsim
