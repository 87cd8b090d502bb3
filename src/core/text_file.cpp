#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <wx/msgdlg.h>

#include "core/messages.h"
#include "sova/strings.h"

namespace brisel_2_9 {
namespace {

std::mutex g_reporterMutex;
SaveErrorReporter g_reporter;

void report()
{
    const std::wstring message = getMessage(L"saveFileError");
    SaveErrorReporter reporter;
    {
        std::lock_guard lock(g_reporterMutex);
        reporter = g_reporter;
    }
    if (reporter)
        reporter(message);
    else
        wxMessageBox(wxString(message), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

std::string toFileBytes(const std::wstring& text)
{
    const std::string utf8 = SOVA_2_9::strings::utf16_to_utf8(text);
    std::string bytes;
    bytes.reserve(utf8.size() + utf8.size() / 16);
    for (char c : utf8) {
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes beside the target and renames over it, so that a failed save leaves the old file whole.
// Targets that cannot be replaced by rename (a device such as /dev/full, a file in a folder we may
// not write to) are written in place.
bool store(const std::string& path, const std::string& bytes)
{
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const bool regular = !exists || S_ISREG(st.st_mode);

    if (regular) {
        std::string temp = path + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd >= 0) {
            const ::mode_t mode = exists ? (st.st_mode & 07777) : 0666 & ~[] {
                const ::mode_t m = ::umask(0);
                ::umask(m);
                return m;
            }();
            ::fchmod(fd, mode);
            const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
            const bool closed = ::close(fd) == 0;
            if (written && closed && ::rename(temp.c_str(), path.c_str()) == 0)
                return true;
            ::unlink(temp.c_str());
            return false;
        }
        if (errno == ENOENT || errno == ENOTDIR)
            return false; // no such folder: create nothing
    }

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

} // namespace

bool saveTextFile(const wchar_t* path, const std::wostringstream& text)
{
    if (!path || !*path) {
        report();
        return false;
    }
    const std::string bytes = toFileBytes(text.str());
    if (!store(SOVA_2_9::strings::utf16_to_utf8(path), bytes)) {
        report();
        return false;
    }
    return true;
}

SaveErrorReporter setSaveErrorReporter(SaveErrorReporter reporter)
{
    std::lock_guard lock(g_reporterMutex);
    SaveErrorReporter previous = std::move(g_reporter);
    g_reporter = std::move(reporter);
    return previous;
}

} // namespace brisel_2_9
