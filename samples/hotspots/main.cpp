// hotspots: the program whose profile the demo opens. Four worker threads run three CPU-bound
// kernels (a matrix multiply, a segmented prime sieve, a string hash loop) in unequal shares and
// spin-wait at a barrier after each kernel, so the profile holds busy code and spin-waiting both.
// The build runs it twice with different sizes under its built-in sampler (sampler.cpp).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sampler.h"

namespace hotspots {

constexpr int kWorkers = 4;
constexpr int kRounds = 3;
// Each worker's share of the matrix and sieve work, out of the sum: the uneven split makes the
// lighter workers wait at the barrier.
constexpr int kMatrixShare[kWorkers] = {2, 3, 3, 4};
constexpr int kSieveShare[kWorkers] = {4, 3, 2, 3};
constexpr int kShareSum = 12;
// The sieve works through its numbers in blocks that stay in the cache.
constexpr std::uint64_t kSieveBlock = 1 << 16;

struct Work {
    int size = 0;
    std::vector<double> a, b; // size x size, row by row
    std::vector<double> c;    // a * b; each worker writes its own rows
    std::uint64_t sieveEnd = 0;
    std::vector<std::uint32_t> basePrimes;
    std::vector<std::string> words;
    std::vector<const char*> wordTexts;
    std::vector<std::size_t> wordLengths;
    int hashRounds = 0;
};

// Rows [rowBegin, rowEnd) of c = a * b.
void multiplyRows(const double* a, const double* b, double* c, int n, int rowBegin, int rowEnd)
{
    for (int i = rowBegin; i < rowEnd; ++i) {
        for (int j = 0; j < n; ++j) {
            double sum = 0;
            for (int k = 0; k < n; ++k)
                sum += a[i * n + k] * b[k * n + j];
            c[i * n + j] = sum;
        }
    }
}

// The primes below limit, by a plain sieve; the segments need them up to the square root.
std::vector<std::uint32_t> smallPrimes(std::uint32_t limit)
{
    std::vector<std::uint8_t> composite(limit, 0);
    std::vector<std::uint32_t> primes;
    for (std::uint32_t i = 2; i < limit; ++i) {
        if (composite[i])
            continue;
        primes.push_back(i);
        for (std::uint64_t j = std::uint64_t(i) * i; j < limit; j += i)
            composite[j] = 1;
    }
    return primes;
}

// Counts the primes in [begin, end), begin >= 2. Plain index loops keep the work inside this
// function even though the program is built without inlining.
std::uint64_t sieveSegment(std::uint64_t begin, std::uint64_t end, const std::uint32_t* basePrimes,
                           std::size_t basePrimeCount, std::uint8_t* composite)
{
    const std::uint64_t length = end - begin;
    for (std::uint64_t i = 0; i < length; ++i)
        composite[i] = 0;
    for (std::size_t b = 0; b < basePrimeCount; ++b) {
        const std::uint64_t p = basePrimes[b];
        if (p * p >= end)
            break;
        std::uint64_t first = (begin + p - 1) / p * p;
        if (first < p * p)
            first = p * p;
        for (std::uint64_t j = first; j < end; j += p)
            composite[j - begin] = 1;
    }
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < length; ++i)
        count += composite[i] == 0;
    return count;
}

// FNV-1a over every word, rounds times, each round seeded by the previous one.
std::uint64_t hashWords(const char* const* words, const std::size_t* lengths, std::size_t count, int rounds)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t w = 0; w < count; ++w) {
            const char* word = words[w];
            for (std::size_t i = 0; i < lengths[w]; ++i) {
                hash ^= static_cast<unsigned char>(word[i]);
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

// Busy-waits until the barrier's generation moves on from seen. Spinning threads give the core
// away now and then so that the run stays short on machines with fewer cores than workers.
void spinWait(const std::atomic<int>& generation, int seen)
{
    unsigned spins = 0;
    while (generation.load(std::memory_order_acquire) == seen) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (++spins % 8192 == 0)
            std::this_thread::yield();
    }
}

class SpinBarrier {
public:
    explicit SpinBarrier(int count) : m_count(count) {}

    void arriveAndWait()
    {
        const int generation = m_generation.load(std::memory_order_acquire);
        if (m_waiting.fetch_add(1, std::memory_order_acq_rel) + 1 == m_count) {
            m_waiting.store(0, std::memory_order_relaxed);
            m_generation.fetch_add(1, std::memory_order_release);
            return;
        }
        spinWait(m_generation, generation);
    }

private:
    const int m_count;
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_generation{0};
};

// [begin, end) of the items of worker w under the given shares.
std::pair<std::uint64_t, std::uint64_t> shareOf(const int* shares, int w, std::uint64_t items)
{
    int before = 0;
    for (int i = 0; i < w; ++i)
        before += shares[i];
    return {items * before / kShareSum, items * (before + shares[w]) / kShareSum};
}

std::uint64_t runWorker(Work& work, int w, SpinBarrier& barrier)
{
    std::uint64_t checksum = 0;
    std::vector<std::uint8_t> scratch(kSieveBlock);
    for (int round = 0; round < kRounds; ++round) {
        const auto rows = shareOf(kMatrixShare, w, work.size);
        multiplyRows(work.a.data(), work.b.data(), work.c.data(), work.size, int(rows.first), int(rows.second));
        if (rows.second > rows.first)
            checksum += static_cast<std::uint64_t>(work.c[rows.first * work.size]);
        barrier.arriveAndWait();

        const auto numbers = shareOf(kSieveShare, w, work.sieveEnd - 2);
        for (std::uint64_t begin = 2 + numbers.first; begin < 2 + numbers.second; begin += kSieveBlock) {
            const std::uint64_t end = std::min<std::uint64_t>(begin + kSieveBlock, 2 + numbers.second);
            checksum += sieveSegment(begin, end, work.basePrimes.data(), work.basePrimes.size(), scratch.data());
        }
        barrier.arriveAndWait();

        checksum ^= hashWords(work.wordTexts.data(), work.wordLengths.data(), work.words.size(), work.hashRounds);
        barrier.arriveAndWait();
    }
    return checksum;
}

Work makeWork(int size)
{
    Work work;
    work.size = size;
    const std::size_t cells = std::size_t(size) * size;
    work.a.resize(cells);
    work.b.resize(cells);
    work.c.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        work.a[i] = double(i % 17) * 0.25;
        work.b[i] = double(i % 13) * 0.5;
    }
    work.sieveEnd = std::uint64_t(size) * 60000;
    std::uint32_t root = 1;
    while (std::uint64_t(root) * root < work.sieveEnd)
        ++root;
    work.basePrimes = smallPrimes(root + 1);
    std::uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        std::string word;
        const int length = 4 + i % 29;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1664525u + 1013904223u;
            word.push_back(static_cast<char>('a' + (seed >> 24) % 26));
        }
        work.words.push_back(std::move(word));
    }
    for (const std::string& word : work.words) {
        work.wordTexts.push_back(word.data());
        work.wordLengths.push_back(word.size());
    }
    work.hashRounds = size / 4;
    return work;
}

int usage(const char* message)
{
    if (message)
        std::fprintf(stderr, "hotspots: %s\n", message);
    std::fprintf(stderr, "usage: hotspots [--samples FILE] [--interval-us N] SIZE\n"
                         "  SIZE            matrix order, 16 to 1000; the sieve and hash work grow with it\n"
                         "  --samples FILE  sample the run and write the samples to FILE\n"
                         "  --interval-us N CPU time between samples per thread (default 1000)\n");
    return 2;
}

bool parseNumber(std::string_view text, long& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace hotspots

int main(int argc, char** argv)
{
    using namespace hotspots;
    std::string samplesPath;
    long interval = 1000;
    long size = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--samples" || arg == "--interval-us") {
            if (i + 1 >= argc)
                return usage("an option lacks its value");
            if (arg == "--samples")
                samplesPath = argv[++i];
            else if (!parseNumber(argv[++i], interval) || interval < 100 || interval > 1000000)
                return usage("--interval-us takes a number from 100 to 1000000");
        } else if (size < 0 && parseNumber(arg, size)) {
            if (size < 16 || size > 1000)
                return usage("SIZE must be from 16 to 1000");
        } else {
            return usage(("unexpected argument: " + std::string(arg)).c_str());
        }
    }
    if (size < 0)
        return usage("SIZE is missing");

    if (!samplesPath.empty() && !startSampling(interval)) {
        std::fprintf(stderr, "hotspots: cannot start sampling: %s\n", std::strerror(errno));
        return 1;
    }
    std::uint64_t checksum = 0;
    {
        SampledThread sampled("main");
        Work work = makeWork(int(size));
        SpinBarrier barrier(kWorkers);
        std::vector<std::uint64_t> sums(kWorkers);
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&work, &barrier, &sums, w] {
                const std::string name = "worker-" + std::to_string(w + 1);
                SampledThread sampledWorker(name.c_str());
                sums[w] = runWorker(work, w, barrier);
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        for (std::uint64_t sum : sums)
            checksum ^= sum;
    }
    std::printf("hotspots: size %ld, checksum %016llx", size, static_cast<unsigned long long>(checksum));
    if (!samplesPath.empty()) {
        std::string error;
        if (!writeSamples(samplesPath, error)) {
            std::printf("\n");
            std::fprintf(stderr, "hotspots: %s\n", error.c_str());
            return 1;
        }
        std::printf(", %lu samples (%lu dropped)", sampleCount(), droppedSampleCount());
    }
    std::printf("\n");
    return 0;
}
