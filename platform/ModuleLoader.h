#pragma once
// Loading shared objects and finding the file that code was loaded from. Any thread.
#include <string>

namespace ModuleLoader {
// Loads a shared object with every symbol bound now and none of them visible to later loads.
// Answers null when the path is empty or the file cannot be loaded. The caller never unloads it:
// a module stays loaded for the life of the process.
void* Open(const char* path);

// The address of a symbol of a module from Open; null when the module or the symbol is missing.
void* Symbol(void* module, const char* name);

// The file (a plug-in's shared object or the program) holding the code at address, as the loader
// names it; empty when the address belongs to no loaded file.
std::string FileContaining(const void* address);

// The file this code was loaded from: the plug-in's shared object when it is linked into one, the
// program otherwise.
std::string ThisFile();
}  // namespace ModuleLoader
