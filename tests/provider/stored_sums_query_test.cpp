// The provider's metric queries over results with stored sums against the same results in the
// first format (answered from their samples): one result and two, every level, conditions by id
// and by name, with and without a data path; and merged integer sums that stop at the largest
// value instead of wrapping.
#include "provider_test_util.h"
#include "support/first_format.h"
#include "tarn/result_writer.h"

using namespace brisel_test;
using namespace quor4_2;
using Lines = std::vector<std::string>;

namespace {

class StoredSumsQueries : public ProviderCase {
protected:
    void SetUp() override
    {
        ProviderCase::SetUp();
        ASSERT_EQ(copyAsFirstFormat(m_dir.path() / "first", m_dir.path() / "first-old"), "");
        ASSERT_EQ(copyAsFirstFormat(m_dir.path() / "second", m_dir.path() / "second-old"), "");
        ASSERT_EQ(tarn_1_18::Result::open(m_dir.wfile("first-old"), m_firstOld), tarn_1_18::TN_OK);
        ASSERT_EQ(tarn_1_18::Result::open(m_dir.wfile("second-old"), m_secondOld), tarn_1_18::TN_OK);
    }
    sptr_t<IRecordSetProvider> provider(const tarn_1_18::Result* first, const tarn_1_18::Result* second)
    {
        sptr_t<IRecordSetProvider> out;
        EXPECT_EQ(factory().createRecordSetProvider(out, {}, first, second), QR_OK);
        return out;
    }

    std::unique_ptr<tarn_1_18::Result> m_firstOld, m_secondOld;
};

} // namespace

TEST_F(StoredSumsQueries, EveryQueryAnswersAsFromTheSamples)
{
    const std::wstring binName = std::wstring(kModuleLevel) + L".bin_name";
    const std::wstring sourcePath = std::wstring(kSourceFileLevel) + L".path";
    const std::wstring sourceName = std::wstring(kSourceFileLevel) + L".name";
    const auto module = olmix2::variant_t(std::int64_t(m_ids.module));
    const auto file = olmix2::variant_t(std::int64_t(m_ids.sourceFile));
    struct Case {
        const wchar_t* dataPath;
        const wchar_t* level;
        const wchar_t* key;
        std::vector<Condition> conditions;
    };
    const Case cases[] = {
        {L"function:add", kInstructionLevel, L"rva", {{kModuleLevel, module}}},
        {L"function:spin", kInstructionLevel, L"rva", {{binName, olmix2::variant_t(std::wstring(L"demo"))}}},
        {L"", kInstructionLevel, L"rva", {{kModuleLevel, module}}},
        {L"", kInstructionLevel, L"rva", {}},
        {L"function:add", kSourceLineLevel, L"line", {{kSourceFileLevel, file}}},
        {L"function:spin",
         kSourceLineLevel,
         L"line",
         {{sourcePath, olmix2::variant_t(std::wstring(tiny::kSourcePath))},
          {sourceName, olmix2::variant_t(std::wstring(tiny::kSourceName))}}},
        {L"function:spin", kSourceLineLevel, L"line", {}},
        {L"function:add", kModuleLevel, L"bin_name", {}},
        {L"", kModuleLevel, L"bin_name", {{kModuleLevel, module}}},
    };
    const tarn_1_18::Result* pairs[][4] = {
        // stored first, stored second, first-format first, first-format second
        {m_first.get(), nullptr, m_firstOld.get(), nullptr},
        {m_first.get(), m_second.get(), m_firstOld.get(), m_secondOld.get()},
        {m_first.get(), m_secondOld.get(), m_firstOld.get(), m_second.get()},
    };
    for (std::size_t p = 0; p < std::size(pairs); ++p) {
        const auto stored = provider(pairs[p][0], pairs[p][1]);
        const auto scanned = provider(pairs[p][2], pairs[p][3]);
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            SCOPED_TRACE("results #" + std::to_string(p) + ", case #" + std::to_string(c));
            const Case& q = cases[c];
            const Lines fromSums = rows(query(stored, q.dataPath, q.level, q.key, q.conditions));
            EXPECT_EQ(fromSums, rows(query(scanned, q.dataPath, q.level, q.key, q.conditions)));
            EXPECT_FALSE(fromSums.empty());
        }
    }
}

TEST_F(StoredSumsQueries, IntegerSumsOfBinariesOfOneNameStopAtTheLargestValue)
{
    // Three binaries named "m", each with a count close to the largest signed 64-bit integer: their
    // sum passes 2^64 and must not wrap to a small number. It stops where the engine's sums stop,
    // at the largest signed value, so that a total is the same whichever layer added its parts.
    tarn_1_18::ResultWriter w;
    w.create(m_dir.wfile("huge"), L"Huge");
    const std::int64_t count =
        w.addMetric({L"Count", L"Count", tarn_1_18::HT_COUNT, tarn_1_18::VT_INTEGER, 0, std::nullopt});
    const std::int64_t thread = w.addThread(1, L"main");
    for (const wchar_t* path : {L"/bin/m", L"/opt/m", L"/usr/m"}) {
        const std::int64_t module = w.addModule(L"m", path);
        w.addInstruction({module, 0x10, 4, L"nop", L"", std::nullopt, 0, 0});
        w.addSample(thread, module, 0x10, count, 9e18);
    }
    ASSERT_EQ(w.commit(), tarn_1_18::TN_OK);
    std::unique_ptr<tarn_1_18::Result> huge;
    ASSERT_EQ(tarn_1_18::Result::open(m_dir.wfile("huge"), huge), tarn_1_18::TN_OK);
    sptr_t<IRecordSetProvider> sets;
    ASSERT_EQ(factory().createRecordSetProvider(sets, {}, huge.get(), nullptr), QR_OK);
    EXPECT_EQ(rows(query(sets, L"", kModuleLevel, L"bin_name", {})), Lines{"sm u9223372036854775807"});
    // The instruction level adds the three binaries' 0x10 the same way.
    EXPECT_EQ(rows(query(sets, L"", kInstructionLevel, L"rva", {})), Lines{"u16 u9223372036854775807"});
}
