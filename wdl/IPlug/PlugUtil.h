#pragma once
// Small maths and text helpers of the plug-in framework.
#include <cmath>

// The maths the parameter laws use, under the framework's names.
inline double bm_sqrt(double x) { return std::sqrt(x); }
inline double bm_pow(double x, double y) { return std::pow(x, y); }
inline double bm_log(double x) { return std::log(x); }

// Copies src into dest with every character lower-cased and terminates it. dest must hold
// strlen(src) + 1 bytes; callers bound src first (the host lookup cuts it to 255 characters).
void ToLower(char* dest, const char* src);

// Copies at most size - 1 bytes of src into dest and always terminates it (size > 0).
void CopyText(char* dest, const char* src, int size);
