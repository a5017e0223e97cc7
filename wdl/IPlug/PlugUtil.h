#pragma once
// Small maths and text helpers of the plug-in framework.

double bm_sqrt(double x);
double bm_pow(double x, double y);
double bm_log(double x);

// Copies src into dest with every character lower-cased and terminates it. dest must hold
// strlen(src) + 1 bytes; callers bound src first (the host lookup cuts it to 255 characters).
void ToLower(char* dest, const char* src);

// Copies at most size - 1 bytes of src into dest and always terminates it (size > 0).
void CopyText(char* dest, const char* src, int size);
