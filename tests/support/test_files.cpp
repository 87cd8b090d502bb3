/*
 * TempDir makes a uniquely named folder under the system temporary directory and removes it, with
 * everything in it, when destroyed. readBytes and writeBytes read and write whole files as raw
 * bytes.
 */
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "sova/strings.h"

namespace brisel_test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brisel-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created folder's path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

std::wstring TempDir::wfile(const std::string& name) const
{
    return SOVA_2_9::strings::utf8_to_utf16(file(name).string());
}

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    // trunc replaces any earlier contents of the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace brisel_test
