// A shared object that is no plug-in: it exports a function, but not the VST entry point.
extern "C" __attribute__((visibility("default"))) int NotAPluginEntry() { return 42; }
