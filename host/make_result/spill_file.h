// Records that brisel-make-result writes once, in order, and reads back from the start as often as
// it needs: the instructions of a listing wait here between reading the listing and writing the
// result, so that a listing of millions of instructions is never held in memory whole. The file
// has no name from the start, so nothing of it is left behind however the run ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace brisel_make_result {

class SpillFile {
public:
    // Keeps the records in memory until open() gives them a file.
    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Makes the file in folder, without a name. On failure error says why.
    bool open(const std::filesystem::path& folder, std::string& error);

    // Adds a record; written out a batch at a time. On failure error says why.
    bool append(std::string_view record, std::string& error);
    std::uint64_t count() const { return m_count; }
    // A write failed: what was appended is lost, and every later call fails.
    bool failed() const { return m_writeError != 0; }

    // Calls onRecord for every record, in order; stops when it answers false. Answers false when
    // that happens or the file cannot be written or read (error says why then).
    bool forEach(const std::function<bool(std::string_view)>& onRecord, std::string& error) const;

private:
    bool writeBatch();
    std::string writeErrorText() const;

    int m_fd = -1;
    std::filesystem::path m_folder;
    std::string m_batch;         // not yet written; everything when there is no file
    std::uint64_t m_written = 0; // bytes in the file
    std::uint64_t m_count = 0;
    int m_writeError = 0;
};

} // namespace brisel_make_result
