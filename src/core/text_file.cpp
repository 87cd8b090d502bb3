#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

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

// error: the errno of a write, flush, close or rename that failed once the file was open; 0 for a
// file that could not be opened (the general advice: the folder, the permission) or a save that
// no system call failed. A known reason replaces the advice, which would send the user after the
// folder when the disk is full.
void report(int error = 0)
{
    const std::wstring message =
        error != 0 ? getMessage(L"saveFileReasonError", SOVA_2_9::strings::utf8_to_utf16(std::strerror(error)))
                   : getMessage(L"saveFileError");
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

// Text is encoded in pieces of this many bytes or a few more (one character and a line end), each
// written as soon as it is full: the file's bytes are never all in memory at once.
constexpr std::size_t kPieceBytes = std::size_t(1) << 18;

// Appends c as UTF-8; what is not a code point (a lone surrogate, a value past U+10FFFF) becomes
// U+FFFD, as everywhere text leaves the process.
inline char* appendUtf8(char* out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool writeAll(int fd, const char* bytes, std::size_t size)
{
    const SaveWriteFunction writeSome = g_write.load();
    std::size_t done = 0;
    while (done < size) {
        const long n = writeSome(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::ptrdiff_t kAsciiBlock = 16;

// Copies kAsciiBlock characters as bytes when all of them are ASCII other than a line feed; answers
// whether it did.
inline bool copyAsciiBlock(const wchar_t* in, char* out)
{
    static_assert(sizeof(wchar_t) == 4);
#ifdef __SSE2__
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    const __m128i all = _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3));
    const __m128i high = _mm_and_si128(all, _mm_set1_epi32(~0x7F));
    const __m128i lineFeed = _mm_set1_epi32(L'\n');
    const __m128i feeds = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(v0, lineFeed), _mm_cmpeq_epi32(v1, lineFeed)),
                                       _mm_or_si128(_mm_cmpeq_epi32(v2, lineFeed), _mm_cmpeq_epi32(v3, lineFeed)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF || _mm_movemask_epi8(feeds) != 0)
        return false;
    // Values below 0x80 pass both narrowing steps unchanged.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return true;
#else
    std::uint32_t bits = 0;
    bool feed = false;
    for (std::ptrdiff_t k = 0; k < kAsciiBlock; ++k) {
        bits |= static_cast<std::uint32_t>(in[k]);
        feed |= in[k] == L'\n';
    }
    if ((bits & ~0x7Fu) != 0 || feed)
        return false;
    for (std::ptrdiff_t k = 0; k < kAsciiBlock; ++k)
        out[k] = static_cast<char>(in[k]);
    return true;
#endif
}

// Writes the text to fd as the file stores it, UTF-8 with every line feed as CR LF, in one pass
// over the text. Surrogate pairs (wide text that came from Windows) are joined first.
bool writeText(int fd, std::wstring_view text)
{
    const std::unique_ptr<char[]> piece(new char[kPieceBytes + 8]);
    char* const begin = piece.get();
    char* const full = begin + kPieceBytes;
    char* out = begin;
    const wchar_t* p = text.data();
    const wchar_t* const end = p + text.size();
    while (p < end) {
        // Plain ASCII is nearly all of an export: copy it without further tests, sixteen characters
        // at a time while a block holds nothing else.
        const wchar_t* const stop = p + std::min<std::size_t>(std::size_t(end - p), std::size_t(full - out));
        while (stop - p >= kAsciiBlock && copyAsciiBlock(p, out)) {
            p += kAsciiBlock;
            out += kAsciiBlock;
        }
        while (p < stop && static_cast<std::uint32_t>(*p) < 0x80 && *p != L'\n')
            *out++ = static_cast<char>(*p++);
        if (p < stop) {
            char32_t c = static_cast<std::uint32_t>(*p++);
            if (c == U'\n') {
                *out++ = '\r';
                *out++ = '\n';
            } else {
                if (c >= 0xD800 && c <= 0xDBFF && p < end) {
                    const char32_t low = static_cast<std::uint32_t>(*p);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        ++p;
                    }
                }
                out = appendUtf8(out, c);
            }
        }
        if (out >= full) {
            if (!writeAll(fd, begin, std::size_t(out - begin)))
                return false;
            out = begin;
        }
    }
    return writeAll(fd, begin, std::size_t(out - begin));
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
// not write to) are written in place. Answers 0, or the errno of the first call that failed;
// opened tells whether a file was open for the text by then.
int store(const std::string& requested, std::wstring_view text, bool& opened)
{
    opened = false;
    const std::string path = followLinks(requested);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const bool regular = !exists || S_ISREG(st.st_mode);
    // The first failure is the reason: the clean-up calls after it may set errno again.
    int error = 0;
    const auto failed = [&error] {
        if (error == 0)
            error = errno != 0 ? errno : EIO;
    };

    // A file that may not be written stays as it is: the rename beside it would replace it all the
    // same where the folder may be written.
    if (exists && regular && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    if (regular) {
        std::string temp;
        const int fd = createTemporary(path, temp);
        if (fd >= 0) {
            opened = true;
            if (exists)
                ::fchmod(fd, st.st_mode & 07777);
            if (!writeText(fd, text) || ::fsync(fd) != 0)
                failed();
            if (::close(fd) != 0)
                failed();
            if (error == 0 && ::rename(temp.c_str(), path.c_str()) == 0)
                return 0;
            failed();
            ::unlink(temp.c_str());
            return error;
        }
        if (errno == ENOENT || errno == ENOTDIR)
            return errno; // no such folder: create nothing
    }

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        failed();
        return error;
    }
    opened = true;
    if (!writeText(fd, text))
        failed();
    if (::close(fd) != 0)
        failed();
    return error;
}

} // namespace

bool saveTextFile(const wchar_t* path, const std::wostringstream& text)
{
    if (!path || !*path) {
        report();
        return false;
    }
    // A stream that ran out of memory holds only the start of its document: storing it would
    // replace a whole file with a cut one.
    if (text.fail()) {
        report();
        return false;
    }
    bool opened = false;
    if (const int error = store(SOVA_2_9::strings::utf16_to_utf8(path), text.view(), opened); error != 0) {
        report(opened ? error : 0);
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
