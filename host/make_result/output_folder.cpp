#include "make_result/output_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <iterator>

#include "make_result/stop_cleanup.h"

namespace brisel_make_result {

namespace fs = std::filesystem;

namespace {

const std::string kResultFile = "result.db";

// What SQLite keeps beside a database: the journal of an unfinished write and the write-ahead log
// with its index. SQLite applies them to whatever file has the database's name.
const char* const kSideFileSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace

OutputFolder::~OutputFolder()
{
    m_scratch.reset();
    if (!m_finished)
        removeMadeFolders();
    forgetMadeFolders();
}

bool OutputFolder::prepare(const std::string& directory, bool force, std::string& error)
{
    if (directory.empty()) {
        error = "no output folder given";
        return false;
    }
    m_output = directory;
    m_force = force;
    std::error_code ec;
    const fs::file_status status = fs::status(m_output, ec);
    if (!fs::exists(status)) {
        stop_cleanup::SignalsHeld held;
        fs::path folder = m_output.lexically_normal();
        if (!folder.has_filename())
            folder = folder.parent_path();
        m_made.push_back(folder);
        for (folder = folder.parent_path(); !folder.empty() && folder != folder.parent_path();
             folder = folder.parent_path()) {
            if (fs::exists(folder, ec) || ec)
                break;
            m_made.push_back(folder);
        }
        // The outermost first, so that on a stop the output goes first, then its parents.
        for (auto made = m_made.rbegin(); made != m_made.rend(); ++made)
            m_records.push_back(stop_cleanup::remember(
                *made, made == std::prev(m_made.rend()) ? stop_cleanup::REMOVE_TREE : stop_cleanup::REMOVE_IF_EMPTY));
        const bool made = fs::create_directories(m_output, ec);
        if (ec) {
            error = "cannot create the output folder " + m_output.string() + ": " + ec.message();
            removeMadeFolders();
            forgetMadeFolders();
            return false;
        }
        if (made) {
            m_target = m_output;
            return true;
        }
        // Someone else made it meanwhile: it is theirs, and a folder that exists.
        forgetMadeFolders();
        m_made.clear();
    }
    if (!fs::is_directory(m_output, ec)) {
        error = m_output.string() + " exists and is not a folder";
        return false;
    }
    if (!force && !fs::is_empty(m_output, ec)) {
        error = m_output.string() + " already exists and is not empty; pass --force to replace the result in it";
        return false;
    }
    if (!m_scratch.emplace().create(m_output / ".brisel-make-result")) {
        m_scratch.reset();
        error = "cannot create a scratch folder in " + m_output.string();
        return false;
    }
    m_target = m_scratch->path();
    return true;
}

bool OutputFolder::finish(std::string& error)
{
    // Held, so that a stop never comes while the old result's side files wait in the scratch
    // folder (they would go with it, and the old result stay without them).
    stop_cleanup::SignalsHeld held;
    if (m_scratch) {
        // The side files go with the result they belong to, out of the way before the new file
        // takes its name (after it, a reader could apply them to the new file), and back if it
        // cannot take it.
        std::vector<std::string> moved;
        const auto putBack = [&] {
            std::error_code ec;
            for (const std::string& name : moved)
                fs::rename(m_scratch->path() / name, m_output / name, ec);
        };
        for (const char* suffix : kSideFileSuffixes) {
            const std::string name = kResultFile + suffix;
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(m_output / name, ec)))
                continue;
            fs::rename(m_output / name, m_scratch->path() / name, ec);
            if (ec) {
                error = "cannot move " + (m_output / name).string() +
                        " away with the result it belongs to: " + ec.message();
                putBack();
                return false;
            }
            moved.push_back(name);
        }
        // Without force the folder was empty: a result that another run put there meanwhile stays.
        if (renameat2(AT_FDCWD, (m_scratch->path() / kResultFile).c_str(), AT_FDCWD, (m_output / kResultFile).c_str(),
                      m_force ? 0 : RENAME_NOREPLACE) != 0) {
            error = "cannot move the new result into " + m_output.string() + ": " + strerror(errno);
            putBack();
            return false;
        }
    }
    m_finished = true;
    forgetMadeFolders();
    return true;
}

void OutputFolder::removeMadeFolders()
{
    // Each only when empty, the output first, then the parents made for it.
    std::error_code ec;
    for (const fs::path& folder : m_made)
        fs::remove(folder, ec);
}

void OutputFolder::forgetMadeFolders()
{
    stop_cleanup::SignalsHeld held;
    for (int record : m_records)
        stop_cleanup::forget(record);
    m_records.clear();
}

} // namespace brisel_make_result
