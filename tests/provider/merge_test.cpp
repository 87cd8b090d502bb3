// The provider's merge of an engine answer whose keys come out of order or twice: at the
// instruction level over several binaries whose code starts at the same offsets, and at the binary
// level where two binaries share a file name. Values of one key add up; the values of two results
// stay in their own columns.
#include "provider_test_util.h"
#include "support/sums_result.h"

using namespace brisel_test;
using namespace quor4_2;

namespace {

class Merge : public ProviderCase {
protected:
    void SetUp() override
    {
        ProviderCase::SetUp();
        for (int i = 0; i < 2; ++i) {
            const auto dir = m_dir.path() / ("sums" + std::to_string(i));
            ASSERT_EQ(sums::write(dir, m_ids), tarn_1_18::TN_OK);
            ASSERT_EQ(tarn_1_18::Result::open(dir.wstring(), m_sums[i]), tarn_1_18::TN_OK);
        }
    }
    sptr_t<IRecordSetProvider> provider(bool twoResults)
    {
        sptr_t<IRecordSetProvider> out;
        EXPECT_EQ(factory().createRecordSetProvider(out, {}, m_sums[0].get(), twoResults ? m_sums[1].get() : nullptr),
                  QR_OK);
        return out;
    }

    sums::Ids m_ids;
    std::unique_ptr<tarn_1_18::Result> m_sums[2];
};

} // namespace

TEST_F(Merge, KeysOfSeveralBinariesAddUp)
{
    // Fields: the key, then Events, Loads, Stores, Time (every metric in tree order). 0x10 is in
    // all three binaries, 0x18 in one, 0x24 in another: the engine answers 0x10, 0x24, 0x10,
    // 0x18, 0x10.
    const auto records = query(provider(false), L"", kInstructionLevel, L"rva", {});
    EXPECT_EQ(rows(records), (std::vector<std::string>{"u16 u28 u25 u3 d0.75", "u24 u6 u6 - -", "u36 u2 - u2 -"}));
}

TEST_F(Merge, BinariesOfOneNameAddUp)
{
    const auto records = query(provider(false), L"", kModuleLevel, L"bin_name", {});
    // "one" is /bin/one (with the sample in its gap) and /opt/one.
    EXPECT_EQ(rows(records), (std::vector<std::string>{"sone u126 u121 u5 d0.75", "stwo u10 u10 - -"}));
}

TEST_F(Merge, TwoResultsKeepTheirOwnColumns)
{
    // Each metric has a field per result; the same sums in both, never added across results.
    const auto records = query(provider(true), L"", kInstructionLevel, L"rva", {});
    EXPECT_EQ(rows(records), (std::vector<std::string>{"u16 u28 u28 u25 u25 u3 u3 d0.75 d0.75",
                                                       "u24 u6 u6 u6 u6 - - - -", "u36 u2 u2 - - u2 u2 - -"}));
}
