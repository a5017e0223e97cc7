// A shared object that exports "main" and no VSTPluginMain. Whatever its "main" is, a host must
// not call it: this one crashes if called.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int main(int, char**) { std::abort(); }
