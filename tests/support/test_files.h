// Small file helpers for tests: a temporary folder removed at the end of the test, and whole-file
// reads and writes.
#pragma once

#include <filesystem>
#include <string>

namespace brisel_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path file(const std::string& name) const { return m_path / name; }
    std::wstring wfile(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

} // namespace brisel_test
