#include "platform/ModuleLoader.h"

#include <dlfcn.h>

namespace ModuleLoader {
void* Open(const char* path) {
  if (!path || !*path) return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* Symbol(void* module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

std::string FileContaining(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

std::string ThisFile() {
  // Any function of this file lies in the same shared object (or program) as the code asking.
  return FileContaining(reinterpret_cast<const void*>(&ThisFile));
}
}  // namespace ModuleLoader
