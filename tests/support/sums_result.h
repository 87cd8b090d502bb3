// A small result for the grouped sums of the engine and the provider: integer samples of one
// instruction from two threads, a parent metric over two integer leaves, a sample exactly at the
// end of an instruction that a gap follows, and three binaries whose code starts at the same
// offsets (two of them with the same file name). The sums every grouping must give are listed
// beside the samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "sova/strings.h"
#include "tarn/result_writer.h"

namespace brisel_test::sums {

struct Ids {
    std::int64_t events = 0, loads = 0, stores = 0, time = 0; // events = loads + stores
    std::int64_t one = 0, two = 0, otherOne = 0;              // modules "one", "two", "one"
    std::int64_t first = 0, second = 0;                       // threads
};

// Instructions: one 0x10 (4 bytes, then a gap), 0x20 (4 bytes), 0x24 (2 bytes);
//               two 0x10 (8 bytes), 0x18 (8 bytes); otherOne 0x10 (4 bytes).
// Samples (thread, module, address -> instruction, metric, value):
//   first  one 0x10 -> 0x10  Loads 5
//   second one 0x12 -> 0x10  Loads 7        the same instruction, another thread: Loads 12
//   first  one 0x11 -> 0x10  Stores 3       Events at 0x10: 15
//   first  one 0x14 -> none  Loads 100      the end address of 0x10, with a gap after it
//   second one 0x24 -> 0x24  Stores 2       the end address of 0x20, where 0x24 starts
//   first  one 0x13 -> 0x10  Time 0.5
//   second one 0x10 -> 0x10  Time 0.25      Time at 0x10: 0.75
//   first  two 0x10 -> 0x10  Loads 4
//   second two 0x1c -> 0x18  Loads 6
//   first  otherOne 0x12 -> 0x10  Loads 9
inline tarn_1_18::status_t write(const std::filesystem::path& directory, Ids& ids)
{
    using namespace tarn_1_18;
    ResultWriter w;
    w.create(SOVA_2_9::strings::utf8_to_utf16(directory.string()), L"Grouped sums");
    ids.events = w.addMetric({L"Events", L"Events", HT_COUNT, VT_INTEGER, 0, std::nullopt});
    ids.loads = w.addMetric({L"Loads", L"Loads", HT_COUNT, VT_INTEGER, ids.events, std::nullopt});
    ids.stores = w.addMetric({L"Stores", L"Stores", HT_COUNT, VT_INTEGER, ids.events, std::nullopt});
    ids.time = w.addMetric({L"Time", L"Time", HT_TIME, VT_REAL, 0, std::nullopt});
    ids.one = w.addModule(L"one", L"/bin/one");
    ids.two = w.addModule(L"two", L"/bin/two");
    ids.otherOne = w.addModule(L"one", L"/opt/one");
    const struct {
        std::int64_t module;
        std::uint64_t rva;
        std::uint32_t size;
    } code[] = {{ids.one, 0x10, 4}, {ids.one, 0x20, 4}, {ids.one, 0x24, 2},
                {ids.two, 0x10, 8}, {ids.two, 0x18, 8}, {ids.otherOne, 0x10, 4}};
    for (const auto& c : code)
        w.addInstruction({c.module, c.rva, c.size, L"nop", L"", std::nullopt, 0, 0});
    ids.first = w.addThread(1, L"first");
    ids.second = w.addThread(2, L"second");
    w.addSample(ids.first, ids.one, 0x10, ids.loads, 5);
    w.addSample(ids.second, ids.one, 0x12, ids.loads, 7);
    w.addSample(ids.first, ids.one, 0x11, ids.stores, 3);
    w.addSample(ids.first, ids.one, 0x14, ids.loads, 100);
    w.addSample(ids.second, ids.one, 0x24, ids.stores, 2);
    w.addSample(ids.first, ids.one, 0x13, ids.time, 0.5);
    w.addSample(ids.second, ids.one, 0x10, ids.time, 0.25);
    w.addSample(ids.first, ids.two, 0x10, ids.loads, 4);
    w.addSample(ids.second, ids.two, 0x1c, ids.loads, 6);
    w.addSample(ids.first, ids.otherOne, 0x12, ids.loads, 9);
    return w.commit();
}

} // namespace brisel_test::sums
