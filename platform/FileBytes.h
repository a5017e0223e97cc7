#pragma once
// Whole files as bytes, for the editor's patch import and export: never blocks on anything but a
// regular file. A named pipe, a folder or a device is refused at once (it is opened without
// blocking and looked at before any byte is read or written).
//
// Threads: any thread but the audio thread (file I/O). Callers hold no lock that the audio
// thread takes.
#include <cstddef>
#include <string>
#include <vector>

// Reads the regular file at path whole into bytes (replacing what they held). False, and bytes
// empty, when it cannot be opened, is no regular file, cannot be read or holds more than
// maxBytes bytes.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<unsigned char>* bytes);

// Writes bytes as the whole content of the file at path (created, or a regular file emptied
// first). False when it cannot be opened, is no regular file or cannot be written completely.
bool WriteRegularFile(const std::string& path, const std::vector<unsigned char>& bytes);
