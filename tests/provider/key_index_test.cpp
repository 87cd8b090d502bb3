// KeyIndex: where a key falls among ascending keys, against the standard library's binary
// searches, for keys spread evenly, crowded into one bucket, repeated, and at the ends of the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quor/key_index.h"
#include "quor/table.h"

using quor4_2::detail::KeyIndex;

namespace {

std::vector<std::uint64_t> randomKeys()
{
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> keys;
    std::uint64_t at = 0x400000;
    for (int i = 0; i < 2000; ++i) {
        at += 1 + random() % 15;
        // Now and then a long stretch without a key.
        if (random() % 100 == 0)
            at += 100000;
        keys.push_back(at);
    }
    return keys;
}

std::vector<std::uint64_t> crowded()
{
    // Fifty keys side by side, then one far away: the buckets are wide and the first holds all fifty.
    std::vector<std::uint64_t> keys;
    for (std::uint64_t k = 1000; k < 1050; ++k)
        keys.push_back(k);
    keys.push_back(1000000);
    return keys;
}

} // namespace

TEST(KeyIndex, FindsWhatABinarySearchFinds)
{
    constexpr std::uint64_t kMax = UINT64_MAX;
    std::vector<std::uint64_t> consecutive;
    for (std::uint64_t k = 1; k <= 100; ++k)
        consecutive.push_back(k);
    const std::vector<std::pair<std::string, std::vector<std::uint64_t>>> cases = {
        {"consecutive", consecutive},
        {"random with long gaps", randomKeys()},
        {"crowded", crowded()},
        {"repeated keys", {5, 5, 5, 7, 7, 9, 9, 9, 9, 9, 9, 20}},
        {"one key", {42}},
        {"the whole range", {0, 1, kMax - 1, kMax}},
        {"from zero", {0, 3, 6, 9}},
    };
    for (const auto& [name, keys] : cases) {
        SCOPED_TRACE(name);
        const KeyIndex index(keys.data(), keys.size());
        std::vector<std::uint64_t> probes = {0, 1, 2, kMax - 1, kMax};
        for (std::uint64_t key : keys)
            for (std::uint64_t near : {key - 1, key, key + 1})
                probes.push_back(near);
        for (std::uint64_t probe : probes) {
            SCOPED_TRACE("key " + std::to_string(probe));
            EXPECT_EQ(index.firstAbove(probe),
                      std::size_t(std::upper_bound(keys.begin(), keys.end(), probe) - keys.begin()));
            EXPECT_EQ(index.firstFrom(probe),
                      std::size_t(std::lower_bound(keys.begin(), keys.end(), probe) - keys.begin()));
        }
    }
}

TEST(KeyIndex, NoKeysFindsTheStart)
{
    const KeyIndex index(nullptr, 0);
    EXPECT_EQ(index.firstAbove(0), 0u);
    EXPECT_EQ(index.firstFrom(UINT64_MAX), 0u);
}

TEST(KeyIndex, AColumnBuildsItsIndexOnceAndACopyStartsWithout)
{
    quor4_2::detail::Column column;
    column.storage = quor4_2::detail::ST_INTEGERS;
    for (std::uint64_t k = 10; k < 20; ++k)
        column.integers.push_back(k);
    const KeyIndex* first = column.keyIndex();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(column.keyIndex(), first);
    EXPECT_EQ(first->firstAbove(14), 5u);

    // A copy may be changed before it is wrapped: it builds an index of its own keys.
    quor4_2::detail::Column copy = column;
    copy.integers.push_back(30);
    const KeyIndex* ofCopy = copy.keyIndex();
    ASSERT_NE(ofCopy, nullptr);
    EXPECT_NE(ofCopy, first);
    EXPECT_EQ(ofCopy->firstAbove(25), 10u);
    EXPECT_EQ(ofCopy->firstAbove(30), 11u);
}
