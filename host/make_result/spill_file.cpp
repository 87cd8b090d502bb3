#include "make_result/spill_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "make_result/stop_cleanup.h"

namespace brisel_make_result {

namespace {

// Records are written and read this much at a time.
constexpr std::size_t kBatchBytes = 1 << 20;

using Length = std::uint32_t;

} // namespace

SpillFile::~SpillFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool SpillFile::open(const std::filesystem::path& folder, std::string& error)
{
    // O_TMPFILE makes the file without a name; where the file system cannot, a named file is
    // unlinked at once, with the stop signals held so that no stop comes in between.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = (folder / ".brisel-make-result-spill-XXXXXX").string();
        stop_cleanup::SignalsHeld held;
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(name.c_str());
    }
    if (fd < 0) {
        error = "cannot make a scratch file in " + folder.string() + ": " + strerror(errno);
        return false;
    }
    m_fd = fd;
    m_folder = folder;
    if (writeBatch())
        return true;
    error = writeErrorText();
    return false;
}

std::string SpillFile::writeErrorText() const
{
    return "cannot write a scratch file in " + m_folder.string() + ": " + strerror(m_writeError);
}

bool SpillFile::writeBatch()
{
    for (std::size_t done = 0; done < m_batch.size() && m_writeError == 0;) {
        const ssize_t n = write(m_fd, m_batch.data() + done, m_batch.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            m_writeError = n == 0 ? EIO : errno;
    }
    if (m_writeError != 0)
        return false;
    m_written += m_batch.size();
    m_batch.clear();
    return true;
}

bool SpillFile::append(std::string_view record, std::string& error)
{
    if (m_writeError == 0) {
        const Length length = static_cast<Length>(record.size());
        m_batch.append(reinterpret_cast<const char*>(&length), sizeof(length));
        m_batch.append(record);
        ++m_count;
        if (m_fd < 0 || m_batch.size() < kBatchBytes || writeBatch())
            return true;
    }
    error = writeErrorText();
    return false;
}

bool SpillFile::forEach(const std::function<bool(std::string_view)>& onRecord, std::string& error) const
{
    if (m_writeError != 0) {
        error = writeErrorText();
        return false;
    }
    // Answers how much of data the whole records at its start took, or npos when onRecord stopped.
    const auto readRecords = [&](std::string_view data) {
        std::size_t used = 0;
        Length length = 0;
        while (data.size() - used >= sizeof(length)) {
            std::memcpy(&length, data.data() + used, sizeof(length));
            if (data.size() - used - sizeof(length) < length)
                break;
            if (!onRecord(data.substr(used + sizeof(length), length)))
                return std::string_view::npos;
            used += sizeof(length) + length;
        }
        return used;
    };
    // The records in the file, then those of the batch not written yet; a record may span both.
    std::string buffer;
    for (std::uint64_t offset = 0; offset < m_written;) {
        const std::size_t old = buffer.size();
        buffer.resize(old + static_cast<std::size_t>(std::min<std::uint64_t>(kBatchBytes, m_written - offset)));
        const ssize_t n = pread(m_fd, buffer.data() + old, buffer.size() - old, static_cast<off_t>(offset));
        if (n <= 0) {
            buffer.resize(old);
            if (n < 0 && errno == EINTR)
                continue;
            error = std::string("cannot read a scratch file: ") + (n == 0 ? "it ends early" : strerror(errno));
            return false;
        }
        buffer.resize(old + static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
        const std::size_t used = readRecords(buffer);
        if (used == std::string_view::npos)
            return false;
        buffer.erase(0, used);
    }
    if (buffer.empty())
        return readRecords(m_batch) != std::string_view::npos;
    buffer.append(m_batch);
    return readRecords(buffer) != std::string_view::npos;
}

} // namespace brisel_make_result
