// Parts of the program in files of their own beside the executable, loaded
// at run time (the Qt front ends), so that the executable runs where what
// they need is missing. One implementation per OS (dlopen on POSIX systems).
#pragma once

#include <string_view>

namespace kyr {

// An entry point of a module; cast to its real type by the caller, who knows
// it.
using ModuleEntry = void (*)();

// The entry point `symbol` of the module `name` beside the executable;
// nullptr when the module cannot be loaded or has no such entry point. The
// name has no ending: the system's own is added (".so" on POSIX systems). A
// module once loaded stays loaded.
ModuleEntry module_entry(std::string_view name, const char* symbol);

}  // namespace kyr
