// Modules on POSIX systems: shared objects, "<name>.so", loaded by dlopen.
#include "platform/modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/posix/posix_platform.h"

namespace kyr {

ModuleEntry module_entry(std::string_view name, const char* symbol) {
  const std::filesystem::path module = executable_path().parent_path() / (std::string(name) + ".so");
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<ModuleEntry>(::dlsym(handle, symbol));
}

}  // namespace kyr
