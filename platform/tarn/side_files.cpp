#include "tarn/side_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "tarn/sqlite_util.h"

namespace tnb_1_18::side_files {

namespace {

std::filesystem::path beside(const std::filesystem::path& database, const char* suffix)
{
    return std::filesystem::path(database.native() + suffix);
}

// The first bytes of the file; fewer when it is shorter, none when it cannot be read.
template <std::size_t N> std::size_t readStart(const std::filesystem::path& file, std::array<unsigned char, N>& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return 0;
    in.read(reinterpret_cast<char*>(bytes.data()), N);
    return static_cast<std::size_t>(in.gcount());
}

std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// result.db opened through SQLite's own file layer. A process's POSIX locks on a file go with the
// first descriptor of the file it closes, also those that another open result's connection holds:
// SQLite's file layer, which its connections share, keeps a descriptor open while a connection of
// the process holds a lock on the file, and takes the reserved lock into account wherever the
// process holds it.
class DatabaseFile {
public:
    explicit DatabaseFile(const std::filesystem::path& database) : m_name(database.native())
    {
        detail::configureSqlite();
        sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
        if (!vfs)
            return;
        m_file = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
        if (!m_file)
            return;
        std::memset(m_file, 0, static_cast<std::size_t>(vfs->szOsFile));
        int flags = 0;
        m_open =
            vfs->xOpen(vfs, m_name.c_str(), m_file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) == SQLITE_OK;
    }
    ~DatabaseFile()
    {
        if (m_file && m_file->pMethods)
            m_file->pMethods->xClose(m_file);
        sqlite3_free(m_file);
    }
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    // Reads size bytes from the start; false when the file is shorter or cannot be read.
    bool readStart(void* bytes, int size)
    {
        return m_open && m_file->pMethods->xRead(m_file, bytes, size, 0) == SQLITE_OK;
    }
    // Whether a writer holds the reserved lock (the byte after the pending byte, at 1 GiB), which
    // it takes at its first change and keeps until its journal is gone.
    bool reservedLockHeld()
    {
        int held = 0;
        return m_open && m_file->pMethods->xCheckReservedLock(m_file, &held) == SQLITE_OK && held != 0;
    }

private:
    std::string m_name; // SQLite's file layer keeps the name until the file is closed
    sqlite3_file* m_file = nullptr;
    bool m_open = false;
};

} // namespace

bool headerSaysWriteAheadLog(const std::filesystem::path& database)
{
    // Bytes 18 and 19 of the header: the versions that write and read the file, 2 for the log.
    std::array<unsigned char, 20> header{};
    return DatabaseFile(database).readStart(header.data(), static_cast<int>(header.size())) && header[18] == 2 &&
           header[19] == 2;
}

bool logHoldsFrames(const std::filesystem::path& database)
{
    // A 32-byte header (magic, version, page size, checkpoint, two salts, checksum), then frames
    // of a 24-byte header each (page, size after commit, the two salts, checksum) and a page.
    // SQLite reads frames from the first on while their salts are the log header's: a log that
    // was restarted after a checkpoint keeps the older frames, with older salts, behind a new
    // header. Anything past the header that could be a frame counts, so that no log SQLite would
    // read is taken for an empty one; so does a log that cannot be read.
    const std::filesystem::path log = beside(database, "-wal");
    std::array<unsigned char, 32 + 24> start{};
    const std::size_t read = readStart(log, start);
    struct stat info {};
    if (read == 0 && ::stat(log.c_str(), &info) == 0 && info.st_size > 0)
        return true;
    if (read < start.size())
        return false;
    const std::uint32_t magic = bigEndian32(start.data());
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return false;
    return std::memcmp(start.data() + 16, start.data() + 32 + 8, 8) == 0;
}

bool logIsThere(const std::filesystem::path& database)
{
    struct stat info {};
    return ::stat(beside(database, "-wal").c_str(), &info) == 0 && info.st_size > 0;
}

bool hasHotJournal(const std::filesystem::path& database)
{
    // SQLite rolls a journal back when it is there and not empty, the database has pages, no
    // writer holds the reserved lock, and the journal's first byte is not zero: a journal kept for
    // reuse (journal_mode PERSIST) has its header zeroed once the write is done. Whatever follows
    // that byte, a reader cannot open the file before the journal is rolled back.
    const std::filesystem::path journal = beside(database, "-journal");
    struct stat info {};
    if (::stat(journal.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return false;
    if (::stat(database.c_str(), &info) != 0 || info.st_size == 0)
        return false;
    std::array<unsigned char, 1> first{};
    // A journal that holds bytes but cannot be read is taken for a hot one, as SQLite takes it.
    if (readStart(journal, first) == first.size() && first[0] == 0)
        return false;
    return !DatabaseFile(database).reservedLockHeld();
}

bool heldByAnotherProcess(const std::filesystem::path& database)
{
    // SQLite's unix locks lie in the 512 bytes from 1 GiB on: the pending byte, the reserved byte
    // and the shared range. A connection in write-ahead-log mode holds a shared lock for as long
    // as it is open; a writer in rollback mode holds the reserved lock or more, and one in
    // exclusive locking mode an exclusive lock.
    const int fd = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 512;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace tnb_1_18::side_files
