// A file that is there but that the test process cannot read. Its mode lets nobody read it; a
// process running as root reads whatever the mode says, so while the scope lives a root process
// reads and opens files as an unprivileged user instead (the change holds for all its threads).
// ready() is false, with whyNot() saying why, when no such file can be made here.
#pragma once

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/test_files.h"

namespace brisel_test {

class UnreadableFile {
public:
    // Writes the file below the folder of the test's TempDir. That folder is opened to others, so
    // that the unprivileged user still reaches everything the test keeps in it.
    UnreadableFile(const TempDir& dir, const std::string& name, const std::string& bytes) : m_path(dir.file(name))
    {
        namespace fs = std::filesystem;
        std::filesystem::create_directories(m_path.parent_path());
        writeBytes(m_path, bytes);
        std::error_code ec;
        fs::permissions(m_path, fs::perms::none, ec);
        if (ec) {
            m_whyNot = "cannot take the permissions from " + m_path.string() + ": " + ec.message();
            return;
        }
        if (::geteuid() == 0) {
            const auto passable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
            fs::permissions(dir.path(), passable, ec);
            if (ec || ::seteuid(kUnprivileged) != 0) {
                m_whyNot = "the tests run as root and may not act as another user, so no file can be "
                           "made unreadable to them";
                return;
            }
            m_switched = true;
        }
        if (std::ifstream(m_path).is_open())
            m_whyNot = "a file without read permission can still be read by this process";
    }
    ~UnreadableFile()
    {
        if (m_switched && ::seteuid(0) != 0)
            std::terminate(); // the rest of the run must not go on as another user
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    bool ready() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }
    const std::filesystem::path& path() const { return m_path; }
    std::wstring wpath() const { return m_path.wstring(); }

private:
    static constexpr uid_t kUnprivileged = 65534; // "nobody"
    std::filesystem::path m_path;
    std::string m_whyNot;
    bool m_switched = false;
};

} // namespace brisel_test
