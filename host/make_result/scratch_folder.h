// A scratch folder of brisel-make-result, made with a name of its own next to others of its kind
// and removed with everything in it at the end of its scope, or when a stop signal ends the run;
// one that cannot be removed is named in a warning. Whoever keeps a file open in it closes that
// file first: some file systems keep a removed file that is open in its folder under a hidden name.
// The debug-file copy and the result written before it replaces another live in one.
#pragma once

#include <filesystem>

namespace brisel_make_result {

class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Makes <prefix>-XXXXXX with the Xs made unique. Answers false when it cannot be made.
    bool create(const std::filesystem::path& prefix);

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    int m_record = -1;
};

} // namespace brisel_make_result
