// What termlink and setup share to find their front end: the Qt window is a
// module beside the executable, loaded at run time, so that the executables
// do not link Qt and run headless where it is missing.
#pragma once

#include <cstdlib>
#include <string_view>

#include "platform/modules.h"

namespace kyr {

// KYR_HEADLESS=1 asks for the headless front end even where a display is.
inline bool headless_requested() {
  const char* value = std::getenv("KYR_HEADLESS");
  return value != nullptr && std::string_view(value) == "1";
}

// The entry point `symbol` of the module beside the executable, as the
// function type it has; nullptr when the module or the symbol is not there.
template <class Entry>
Entry module_entry(const char* module_name, const char* symbol) {
  return reinterpret_cast<Entry>(module_entry(std::string_view(module_name), symbol));
}

}  // namespace kyr
