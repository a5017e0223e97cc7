#pragma once
// Trace hooks of the framework. The plug-in keeps no log: they compile to nothing visible.

inline void Trace(const char* /*format*/, ...) {}
inline const char* VSTOpcodeStr(int /*opcode*/) { return ""; }
inline const char* CurrentTime() { return ""; }
