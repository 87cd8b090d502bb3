// A file that is there but that an unprivileged user cannot read. Its mode lets nobody read it; a
// process running as root reads whatever the mode says, so the code that must fail to read it runs
// in a child process as another user (runAsOtherUser), and the test process itself
// never changes its user. ready() is false, with whyNot() saying why, when no such file can be
// made here.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/as_other_user.h"
#include "support/test_files.h"

namespace brisel_test {

class UnreadableFile {
public:
    // Writes the file below the folder of the test's TempDir. That folder is opened to others, so
    // that the other user still reaches everything the test keeps in it.
    UnreadableFile(const TempDir& dir, const std::string& name, const std::string& bytes) : m_path(dir.file(name))
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_path.parent_path());
        writeBytes(m_path, bytes);
        std::error_code ec;
        fs::permissions(m_path, fs::perms::none, ec);
        if (ec) {
            m_whyNot = "cannot take the permissions from " + m_path.string() + ": " + ec.message();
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
            m_whyNot = "a file without read permission can still be read by another user here";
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
