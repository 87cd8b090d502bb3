// A rollback journal whose header is damaged, as a bad disk or a copy cut short may leave it beside
// result.db: 5000 bytes of a fixed seed, the first not zero.
#pragma once

#include <random>
#include <string>

namespace brisel_test {

inline std::string damagedJournal()
{
    std::mt19937 random(46);
    std::string bytes(5000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    if (bytes[0] == 0)
        bytes[0] = 1;
    return bytes;
}

} // namespace brisel_test
