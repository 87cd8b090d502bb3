// A file that is there but that an unprivileged user cannot read: its mode lets nobody read it, or
// it sits in a folder whose mode keeps others out. A process running as root reads whatever the
// mode says, so the code that must fail to read it runs in a child process as another user
// (runAsOtherUser), and the test process itself never changes its user. ready() is false, with
// whyNot() saying why, when no such file can be made here.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "support/as_other_user.h"
#include "support/test_files.h"

namespace brisel_test {

class UnreadableFile {
public:
    // Writes the file below the folder of the test's TempDir. That folder is opened to others, so
    // that the other user still reaches everything the test keeps in it. With a folderMode, the
    // file keeps the mode it was written with and its own folder (name gives it one below the
    // TempDir's) gets folderMode instead: owner_all lets only its owner enter it, and with
    // group_read | group_exec its group too, which the other user is not in.
    UnreadableFile(const TempDir& dir, const std::string& name, const std::string& bytes,
                   std::optional<std::filesystem::perms> folderMode = std::nullopt)
        : m_path(dir.file(name))
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_path.parent_path());
        writeBytes(m_path, bytes);
        const fs::path closed = folderMode ? m_path.parent_path() : m_path;
        std::error_code ec;
        fs::permissions(closed, folderMode.value_or(fs::perms::none), ec);
        if (ec) {
            m_whyNot = "cannot set the permissions of " + closed.string() + ": " + ec.message();
            return;
        }
        const auto passable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(dir.path(), passable, ec);
        if (ec) {
            m_whyNot = "cannot open " + dir.path().string() + " to other users: " + ec.message();
            return;
        }
        const std::string path = m_path.string();
        const OtherUserRun probe = runAsOtherUser([path] { return std::ifstream(path).is_open() ? "read" : ""; });
        if (!probe.ran)
            m_whyNot = probe.whyNot;
        else if (!probe.answer.empty())
            m_whyNot = "another user can still read " + path + " here";
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool ready() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }
    const std::filesystem::path& path() const { return m_path; }
    std::wstring wpath() const { return m_path.wstring(); }

private:
    std::filesystem::path m_path;
    std::string m_whyNot;
};

} // namespace brisel_test
