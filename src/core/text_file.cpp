#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

#include <wx/msgdlg.h>

#include "core/messages.h"
#include "sova/strings.h"

namespace brisel_2_9 {
namespace {

std::mutex g_reporterMutex;
SaveErrorReporter g_reporter;

long systemWrite(int fd, const void* data, unsigned long size)
{
    return static_cast<long>(::write(fd, data, size));
}

std::atomic<SaveWriteFunction> g_write{&systemWrite};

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
    const SaveWriteFunction writeSome = g_write.load();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = writeSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file a path names once symbolic links are followed: saving replaces the link's target, not
// the link. A dangling link names the file to create. Folders on the way are left to the system.
std::string followLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return current;
        target.resize(static_cast<std::size_t>(n));
        if (target.empty())
            return current;
        if (target.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    return current; // a loop of links: opening it fails and is reported
}

// A new file beside the target, made with mode 0666 so that the system applies the process's
// umask (and a folder's default permissions) without the umask being read or changed.
int createTemporary(const std::string& path, std::string& temp)
{
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", entropy() ^ counter.fetch_add(1) ^ unsigned(::getpid()));
        temp = path + suffix;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes beside the target and renames over it, so that a failed save leaves the old file whole.
// Targets that cannot be replaced by rename (a device such as /dev/full, a file in a folder we may
// not write to) are written in place.
bool store(const std::string& requested, const std::string& bytes)
{
    const std::string path = followLinks(requested);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const bool regular = !exists || S_ISREG(st.st_mode);

    if (regular) {
        std::string temp;
        const int fd = createTemporary(path, temp);
        if (fd >= 0) {
            if (exists)
                ::fchmod(fd, st.st_mode & 07777);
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

SaveWriteFunction setSaveWriteFunction(SaveWriteFunction function)
{
    return g_write.exchange(function ? function : &systemWrite);
}

SaveErrorReporter setSaveErrorReporter(SaveErrorReporter reporter)
{
    std::lock_guard lock(g_reporterMutex);
    SaveErrorReporter previous = std::move(g_reporter);
    g_reporter = std::move(reporter);
    return previous;
}

} // namespace brisel_2_9
