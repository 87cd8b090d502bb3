#include "tarn/recycled_blocks.h"

#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A kept block is poisoned, so that an array used after it was freed is still caught.
#define BRISEL_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define BRISEL_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define BRISEL_POISON(at, bytes) ((void)(at), (void)(bytes))
#define BRISEL_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace tarn_1_18::recycled {

namespace {

// Blocks are sized to powers of two, so a block given back fits every later request of its size
// class; the part of a fresh block an array never reaches is never touched, so costs no page.
std::size_t classBytes(std::size_t bytes) noexcept
{
    return std::bit_ceil(bytes);
}

std::size_t classOf(std::size_t bytes) noexcept
{
    return static_cast<std::size_t>(std::countr_zero(classBytes(bytes)));
}

// Blocks of a huge page or more are aligned to huge pages and asked to be backed by them, where
// the system offers them (Linux's transparent huge pages, on request): the pages of a fresh block
// are then faulted in 2 MiB at a time instead of 4 KiB. Measured on 64 MiB written once: 200 to
// 260 ms in small pages, 6 ms in huge ones. Where the request is refused the block is an
// ordinary one. The sizes are powers of two, so such a block is whole huge pages.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

void* allocate(std::size_t size)
{
    if (size < kHugePageBytes)
        return ::operator new(size);
    void* const at = ::operator new(size, std::align_val_t(kHugePageBytes));
#ifdef MADV_HUGEPAGE
    ::madvise(at, size, MADV_HUGEPAGE);
#endif
    return at;
}

void release(void* at, std::size_t size) noexcept
{
    if (size < kHugePageBytes)
        ::operator delete(at, size);
    else
        ::operator delete(at, size, std::align_val_t(kHugePageBytes));
}

class Kept {
public:
    void* take(std::size_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            std::vector<Block>& blocks = m_blocks[classOf(bytes)];
            if (!blocks.empty()) {
                // The last given back is the likeliest still in the caches.
                void* block = blocks.back().at;
                blocks.pop_back();
                m_keptBytes -= classBytes(bytes);
                BRISEL_UNPOISON(block, classBytes(bytes));
                return block;
            }
        }
        return allocate(classBytes(bytes));
    }

    // A block that does not fit under the bound makes room by sending back the blocks kept
    // longest, whatever their class: what the arrays of the last queries need stays, and blocks
    // of a size that is no longer asked for do not hold the room for ever.
    void give(void* block, std::size_t bytes) noexcept
    {
        const std::size_t size = classBytes(bytes);
        if (size <= kMostKeptBytes) {
            std::lock_guard<std::mutex> lock(m_lock);
            while (m_keptBytes + size > kMostKeptBytes)
                sendBackOldest();
            try {
                m_blocks[classOf(bytes)].push_back({block, ++m_given});
                m_keptBytes += size;
                BRISEL_POISON(block, size);
                return;
            } catch (const std::bad_alloc&) {
                // Not kept, then.
            }
        }
        release(block, size);
    }

    std::size_t keptBytes() noexcept
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_keptBytes;
    }

    void releaseAll() noexcept
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (std::size_t c = 0; c < kClasses; ++c) {
            for (const Block& block : m_blocks[c]) {
                BRISEL_UNPOISON(block.at, std::size_t(1) << c);
                release(block.at, std::size_t(1) << c);
            }
            m_blocks[c].clear();
        }
        m_keptBytes = 0;
    }

private:
    static constexpr std::size_t kClasses = 64;

    struct Block {
        void* at;
        std::uint64_t given; // when it was given back, as a count of the blocks kept so far
    };

    // Sends the block given back longest ago back to the system: the first of its class, as
    // each class is kept in the order given back. Call with the lock held and a block kept.
    void sendBackOldest() noexcept
    {
        std::size_t oldest = kClasses;
        for (std::size_t c = 0; c < kClasses; ++c)
            if (!m_blocks[c].empty() &&
                (oldest == kClasses || m_blocks[c].front().given < m_blocks[oldest].front().given))
                oldest = c;
        const std::size_t bytes = std::size_t(1) << oldest;
        void* const at = m_blocks[oldest].front().at;
        m_blocks[oldest].erase(m_blocks[oldest].begin());
        m_keptBytes -= bytes;
        BRISEL_UNPOISON(at, bytes);
        release(at, bytes);
    }

    std::mutex m_lock;
    std::vector<Block> m_blocks[kClasses];
    std::size_t m_keptBytes = 0;
    std::uint64_t m_given = 0;
};

// Never destroyed: an array held by some other static object may give its block back after
// this file's statics are gone. What is kept at exit stays reachable from here.
Kept& kept()
{
    static Kept* const instance = new Kept;
    return *instance;
}

} // namespace

void* take(std::size_t bytes)
{
    return kept().take(bytes);
}

void give(void* block, std::size_t bytes) noexcept
{
    kept().give(block, bytes);
}

std::size_t keptBytes() noexcept
{
    return kept().keptBytes();
}

void releaseAll() noexcept
{
    kept().releaseAll();
}

} // namespace tarn_1_18::recycled
