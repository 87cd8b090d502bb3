// Builds small resource archives for the tests: a zip of named entries, and a PNG to put in one.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace brisel_test {

// Writes a zip archive holding the entries (name to bytes).
void writeZip(const std::filesystem::path& file, const std::map<std::string, std::string>& entries);
// A PNG of the given size filled with one colour.
std::string pngBytes(int width, int height, unsigned char red, unsigned char green, unsigned char blue);
// An index naming each picture (name to entry file) as a wxBitmap, or as a wxAnimation when the
// entry file ends in ".gif".
std::string xrcIndex(const std::map<std::string, std::string>& pictures);

} // namespace brisel_test
