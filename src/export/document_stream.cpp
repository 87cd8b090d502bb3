#include "export/document_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace brisel_2_9 {
namespace {

// The first buffer (in characters) and how much larger each next one is. A buffer costs address
// space only where nothing is written yet, so large steps are cheap and save copies.
constexpr std::size_t kFirstRoom = std::size_t(1) << 16;
constexpr std::size_t kGrowth = 8;
// Below this size a block cannot hold a huge page.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Asks the system to back the block with huge pages where it can: one fault per 2 MiB instead of
// one per page. Only a hint; nothing changes where the system has none.
void adviseHugePages(void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes < kHugePageBytes)
        return;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const std::uintptr_t page = std::uintptr_t(pageSize);
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace

void DocumentStream::makeRoom(std::wostringstream& out, std::size_t size)
{
    if (!out.good())
        return;
    const std::streamoff position = out.tellp();
    if (position < 0)
        return;
    const std::size_t used = std::size_t(position);
    std::wstring grown;
    const std::size_t room = std::min(std::max({kFirstRoom, m_room * kGrowth, used + size}), grown.max_size());

    // The new buffer first: while it cannot be had, the stream keeps its text and grows as usual.
    try {
        grown.reserve(room);
    } catch (const std::bad_alloc&) {
        m_room = used + size; // try again at the next write past this one
        m_used = used;
        return;
    }
    adviseHugePages(grown.data(), grown.capacity() * sizeof(wchar_t));
    const std::wstring text = std::move(out).str();
    grown.append(text);
    m_room = grown.capacity();
    m_used = used;
    out.str(std::move(grown));
    // A stream that was given text writes from its start: go on where it was.
    out.seekp(position);
}

} // namespace brisel_2_9
