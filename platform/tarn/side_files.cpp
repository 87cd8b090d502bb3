#include "tarn/side_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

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

// SQLite's unix locks: a writer holds the byte after the pending byte (at 1 GiB) from its first
// change until its journal is gone.
constexpr off_t kReservedByte = 0x40000001;

bool writerHoldsReservedLock(const std::filesystem::path& database)
{
    const int fd = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace

bool headerSaysWriteAheadLog(const std::filesystem::path& database)
{
    // Bytes 18 and 19 of the header: the versions that write and read the file, 2 for the log.
    std::array<unsigned char, 20> header{};
    return readStart(database, header) == header.size() && header[18] == 2 && header[19] == 2;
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
    // SQLite rolls a journal back when it is there, the database has pages, no writer holds the
    // reserved lock, and the journal starts with its header: a journal kept for reuse
    // (journal_mode PERSIST) has its header zeroed once the write is done.
    const std::filesystem::path journal = beside(database, "-journal");
    struct stat info {};
    if (::stat(journal.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return false;
    if (::stat(database.c_str(), &info) != 0 || info.st_size == 0)
        return false;
    static constexpr std::array<unsigned char, 8> kMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::array<unsigned char, 8> header{};
    // A journal that holds bytes but cannot be read is taken for a hot one, as SQLite takes it.
    const std::size_t read = readStart(journal, header);
    if (read > 0 && (read < header.size() || header != kMagic))
        return false;
    return !writerHoldsReservedLock(database);
}

} // namespace tnb_1_18::side_files
