// Recycled blocks: a large array given back is handed to the next array of its size class, the
// kept bytes stay under their bound, and blocks pass safely between threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "tarn/metric_query.h"
#include "tarn/recycled_blocks.h"

using namespace tarn_1_18;

namespace {

class RecycledBlocks : public ::testing::Test {
protected:
    void SetUp() override { recycled::releaseAll(); }
    void TearDown() override { recycled::releaseAll(); }
};

constexpr std::size_t kMiB = std::size_t(1) << 20;

TEST_F(RecycledBlocks, ALargeArrayTakesTheBlockTheLastOneGaveBack)
{
    const void* first = nullptr;
    {
        Array<double> a(300000); // 2.4 MB: a block of the 4 MiB class
        first = a.data();
        a[299999] = 1.5;
    }
    EXPECT_EQ(recycled::keptBytes(), 4 * kMiB);
    Array<std::uint64_t> b(400000); // 3.2 MB: the same class
    EXPECT_EQ(static_cast<const void*>(b.data()), first);
    EXPECT_EQ(recycled::keptBytes(), 0u);
    // Another class does not take it; a small array never comes from the blocks.
    Array<double> c(600000);
    EXPECT_NE(static_cast<const void*>(c.data()), first);
    Array<unsigned char> small(1000);
    small.assign(1000, 7);
    EXPECT_EQ(recycled::keptBytes(), 0u);
    // An array of a hundred kilobytes, a column of a few thousand places, is kept too.
    const void* middle = nullptr;
    {
        Array<std::uint64_t> d(15000);
        middle = d.data();
    }
    EXPECT_EQ(recycled::keptBytes(), std::size_t(128) << 10);
    Array<double> e(16000);
    EXPECT_EQ(static_cast<const void*>(e.data()), middle);
}

// A block of a huge page or more starts on a huge page, so that the system can back it with huge
// pages; smaller ones need not. Every byte of each is usable, sent back or kept.
TEST_F(RecycledBlocks, BlocksOfAHugePageOrMoreStartOnAHugePage)
{
    for (const std::size_t bytes : {kMiB / 2, 2 * kMiB, 3 * kMiB, 16 * kMiB}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(recycled::take(bytes));
        ASSERT_TRUE(block);
        if (bytes >= 2 * kMiB)
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * kMiB), 0u);
        block[0] = 1;
        block[bytes - 1] = 2;
        recycled::give(block, bytes);
        EXPECT_EQ(recycled::take(bytes), block);
        recycled::give(block, bytes);
    }
    recycled::releaseAll();
    EXPECT_EQ(recycled::keptBytes(), 0u);
}

TEST_F(RecycledBlocks, KeptBytesStayUnderTheirBound)
{
    std::vector<void*> blocks;
    const std::size_t count = recycled::kMostKeptBytes / (8 * kMiB) + 3;
    for (std::size_t i = 0; i < count; ++i)
        blocks.push_back(recycled::take(8 * kMiB - 100));
    for (void* block : blocks)
        recycled::give(block, 8 * kMiB - 100);
    EXPECT_EQ(recycled::keptBytes(), recycled::kMostKeptBytes);
    recycled::releaseAll();
    EXPECT_EQ(recycled::keptBytes(), 0u);
}

TEST_F(RecycledBlocks, ABlockGivenBackWhenTheBoundIsReachedSendsBackTheOldest)
{
    // The room is full of blocks of one size; a block of another size given back stays, and the
    // block kept longest goes, so the sizes the last arrays needed are the ones kept.
    std::vector<void*> large;
    for (std::size_t i = 0; i < recycled::kMostKeptBytes / (8 * kMiB); ++i)
        large.push_back(recycled::take(8 * kMiB));
    for (void* block : large)
        recycled::give(block, 8 * kMiB);
    ASSERT_EQ(recycled::keptBytes(), recycled::kMostKeptBytes);

    void* other = recycled::take(4 * kMiB);
    recycled::give(other, 4 * kMiB);
    EXPECT_EQ(recycled::keptBytes(), recycled::kMostKeptBytes - 4 * kMiB);
    EXPECT_EQ(recycled::take(4 * kMiB), other);
    recycled::give(other, 4 * kMiB);

    // The 8 MiB blocks still kept are all but the first given back.
    std::vector<void*> again;
    for (std::size_t i = 0; i + 1 < large.size(); ++i)
        again.push_back(recycled::take(8 * kMiB));
    EXPECT_EQ(recycled::keptBytes(), 4 * kMiB);
    for (void* block : again)
        EXPECT_NE(block, large.front());
    EXPECT_EQ(std::vector<void*>(again.rbegin(), again.rend()), std::vector<void*>(large.begin() + 1, large.end()));
    for (void* block : again)
        recycled::give(block, 8 * kMiB);
}

TEST_F(RecycledBlocks, ThreadsTakeAndGiveBackSideBySide)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int round = 0; round < 50; ++round) {
                Array<std::uint64_t> a(kMiB / 8 * (1 + (t + round) % 3));
                for (std::size_t i = 0; i < a.size(); i += 512)
                    a[i] = static_cast<std::uint64_t>(t);
                for (std::size_t i = 0; i < a.size(); i += 512)
                    ASSERT_EQ(a[i], static_cast<std::uint64_t>(t));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(recycled::keptBytes(), recycled::kMostKeptBytes);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(RecycledBlocks, AKeptBlockIsPoisonedForTheAddressSanitizer)
{
    // A block kept for later is still freed memory to the sanitizer: a stale pointer into it is
    // caught as before.
    double* stale = nullptr;
    {
        Array<double> a(300000);
        stale = a.data();
    }
    EXPECT_DEATH(
        {
            volatile double read = stale[12345];
            (void)read;
        },
        "use-after-poison");
    Array<double> b(300000);
    b[12345] = 2.0; // taken again: usable
    EXPECT_EQ(b[12345], 2.0);
}
#endif

} // namespace
