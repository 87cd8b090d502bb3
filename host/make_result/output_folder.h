// The output folder of a run of brisel-make-result: made, or checked, before any slow work (so
// that a folder that cannot be used is reported at once), then given its result.db at the end.
// main() prepares it, makeResult() writes into target() and calls finish().
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "make_result/scratch_folder.h"

namespace brisel_make_result {

class OutputFolder {
public:
    OutputFolder() = default;
    // Without a successful finish(), leaves no scratch folder behind and no folder that was made
    // for nothing.
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Makes the folder (and the parents it needs) when it does not exist. A folder that exists
    // must be empty, or force given to replace the result in it; scratch folders in it that an
    // earlier run left when it was killed go first, once that run is gone. On failure error
    // says why and nothing is left that was not there before.
    bool prepare(const std::string& directory, bool force, std::string& error);

    // Where the result is written: a scratch folder in the output folder, so that the new
    // result.db arrives whole in a single rename, and a stop removes only what the run wrote.
    const std::filesystem::path& target() const { return m_target; }

    // Moves the result written into target() to its place, with whatever the replaced result
    // left beside it moved out of the way. On failure the folder is as it was.
    bool finish(std::string& error);

private:
    // A scratch folder of another run that stays: that run works (it holds its note locked, or
    // its process still runs), or this machine cannot tell it to have ended.
    struct OtherRunFolder {
        std::filesystem::path folder;
        bool working = false;
        std::string run; // "host H, pid P, its note written T"; empty where the note does not say
    };

    bool makeFolders(std::string& error);
    // Answers the scratch folders of other runs that stay for their run, in name order.
    std::vector<OtherRunFolder> removeLeftovers();
    void removeMadeFolders();
    void forgetMadeFolders();

    std::filesystem::path m_output;
    std::filesystem::path m_target;
    bool m_force = false;
    std::optional<ScratchFolder> m_scratch;
    int m_note = -1;                           // the run note in m_scratch, locked while the run works
    int m_noteRecord = -1;                     // of the note, for a stop signal
    std::vector<std::filesystem::path> m_made; // made for the output, in the order made: the output last
    std::vector<int> m_records;                // of m_made, for a stop signal
    bool m_finished = false;
};

} // namespace brisel_make_result
