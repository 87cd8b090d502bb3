// Metric queries: grouping by instruction, line and binary; one result and two merged by key;
// conditions by id, name and path; named selection filters; cancellation and misuse.
#include "provider_test_util.h"

#include <iterator>
#include <map>
#include <sstream>

using namespace brisel_test;
using namespace quor4_2;
using Lines = std::vector<std::string>;

namespace {

class Queries : public ProviderCase {
protected:
    // Condition fields on a level's property; a condition on the level name alone takes an id,
    // while these take texts, as MisuseAnswersCodes checks both ways round.
    const std::wstring kBinName = std::wstring(kModuleLevel) + L".bin_name";
    const std::wstring kSourcePath = std::wstring(kSourceFileLevel) + L".path";
    const std::wstring kSourceName = std::wstring(kSourceFileLevel) + L".name";
};

// Fields after the key, one result: CPUTime, CPUTime:EffectiveTime, CPUTime:SpinTime,
// InstructionsRetired.
TEST_F(Queries, SumsPerInstructionOfTheDataPathsFunction)
{
    // The data path limits the records to the function's instructions and the condition to the
    // binary by its id; "-" is a metric with no sample at that instruction.
    const auto records = query(recordSets(), L"function:add", kInstructionLevel, L"rva",
                               {{kModuleLevel, olmix2::variant_t(std::int64_t(m_ids.module))}});
    EXPECT_EQ(fieldNames(records),
              (Lines{"rva", "CPUTime", "CPUTime:EffectiveTime", "CPUTime:SpinTime", "InstructionsRetired"}));
    EXPECT_EQ(fieldType(records, 0), FT_INTEGER);
    EXPECT_EQ(fieldType(records, 1), FT_TIME);
    EXPECT_EQ(fieldType(records, 4), FT_COUNT);
    EXPECT_EQ(rows(records),
              (Lines{"u4096 d0.5 d0.5 - -", "u4097 d0.25 d0.25 - -", "u4100 d1.75 d1.75 - u1000", "u4103 - - - u500"}));
}

TEST_F(Queries, WithoutADataPathTheWholeBinaryCounts)
{
    // Seven records without a data path against four with function:add, so the other instructions
    // of the binary are counted too.
    const auto records = query(recordSets(), L"", kInstructionLevel, L"rva",
                               {{kModuleLevel, olmix2::variant_t(std::int64_t(m_ids.module))}});
    EXPECT_EQ(records->getRecordCount(), 7u);
}

TEST_F(Queries, SumsPerLineOfAWholeSourceFile)
{
    // A line level needs a source file: here the condition names it by id.
    const auto records = query(recordSets(), L"function:add", kSourceLineLevel, L"line",
                               {{kSourceFileLevel, olmix2::variant_t(std::int64_t(m_ids.sourceFile))}});
    EXPECT_EQ(rows(records), (Lines{"u2 d0.75 d0.75 - -", "u3 d1.75 d1.75 - u1500", "u8 d3.5 - d3.5 u300"}));
}

TEST_F(Queries, TotalsPerBinaryCountEverySample)
{
    // The binary's key is its name, a text field; CPUTime 10.25 is EffectiveTime 6.75 plus
    // SpinTime 3.5.
    const auto records = query(recordSets(), L"function:add", kModuleLevel, L"bin_name", {});
    EXPECT_EQ(fieldType(records, 0), FT_TEXT);
    EXPECT_EQ(rows(records), (Lines{"sdemo d10.25 d6.75 d3.5 u1807"}));
}

TEST_F(Queries, TheProfileQueryChoosesTheMetrics)
{
    tarn_1_18::tn_profile_query profile({L"default", L"tn_thread"});
    profile.addMetricPath(L"InstructionsRetired");
    profile.addMetricPath(L"CPUTime:SpinTime");
    profile.addMetricPath(L"NotMeasured");
    // Only measured metric paths become fields, in the order the profile adds them, so NotMeasured
    // gives no field and InstructionsRetired comes before CPUTime:SpinTime.
    const auto records = query(recordSets(nullptr, profile), L"", kModuleLevel, L"bin_name", {});
    EXPECT_EQ(fieldNames(records), (Lines{"bin_name", "InstructionsRetired", "CPUTime:SpinTime"}));
    EXPECT_EQ(rows(records), (Lines{"sdemo u1807 d3.5"}));
}

// Difference mode: fields per metric, first result then second; the second result's binary and
// source file are found by name and path although every id differs.
TEST_F(Queries, DifferenceModeMergesBothResultsByKey)
{
    // Difference mode: a key plus two fields per metric, 1 + 2 * 4 = 9 fields.
    const auto provider = recordSets(m_second.get());
    const auto assembly = query(provider, L"function:add", kInstructionLevel, L"rva",
                                {{kBinName, olmix2::variant_t(std::wstring(tiny::kModuleName))}});
    EXPECT_EQ(fieldNames(assembly),
              (Lines{"rva", "CPUTime:Result 1", "CPUTime:Result 2", "CPUTime:EffectiveTime:Result 1",
                     "CPUTime:EffectiveTime:Result 2", "CPUTime:SpinTime:Result 1", "CPUTime:SpinTime:Result 2",
                     "InstructionsRetired:Result 1", "InstructionsRetired:Result 2"}));
    EXPECT_EQ(rows(assembly), (Lines{"u4096 d0.5 d1 d0.5 d1 - - - -", "u4097 d0.25 - d0.25 - - - - -",
                                     "u4100 d1.75 - d1.75 - - - u1000 u200", "u4103 - - - - - - u500 -"}));

    // The source file is matched by both path and name in the conditions.
    const auto source = query(provider, L"function:add", kSourceLineLevel, L"line",
                              {{kSourcePath, olmix2::variant_t(std::wstring(tiny::kSourcePath))},
                               {kSourceName, olmix2::variant_t(std::wstring(tiny::kSourceName))}});
    EXPECT_EQ(rows(source), (Lines{"u2 d0.75 d1 d0.75 d1 - - - -", "u3 d1.75 - d1.75 - - - u1500 u200",
                                   "u8 d3.5 d0.5 - - d3.5 d0.5 u300 -"}));

    const auto totals = query(provider, L"", kModuleLevel, L"bin_name", {});
    // libother.so has only a second-result InstructionsRetired of 9; every other field of its
    // record stays empty.
    EXPECT_EQ(rows(totals),
              (Lines{"sdemo d10.25 d1.5 d6.75 d1 d3.5 d0.5 u1807 u200", "slibother.so - - - - - - - u9"}));
}

TEST_F(Queries, DifferenceModeMergesEitherResultFirst)
{
    // The results swapped give the same records, each metric's two fields swapped: the keys of
    // one result only, and the last keys of either, land where they belong. Records compare
    // field by field by name, as the fields follow the first result's metrics.
    using Record = std::map<std::string, std::string>;
    // Splits each row back into cells on whitespace and keys them by field name; with swap, a
    // trailing Result 1 becomes Result 2 and back, so the swapped provider's records compare equal
    // to the forward ones. The pairing by position holds while no cell text contains a space.
    auto records = [](const sptr_t<IRecordSet>& answer, bool swap) {
        const Lines names = fieldNames(answer);
        std::vector<Record> out;
        for (const std::string& line : rows(answer)) {
            std::istringstream cells(line);
            const std::vector<std::string> values{std::istream_iterator<std::string>(cells), {}};
            Record record;
            for (std::size_t f = 0; f < names.size() && f < values.size(); ++f) {
                std::string name = names[f];
                if (swap && name.ends_with(":Result 1"))
                    name.back() = '2';
                else if (swap && name.ends_with(":Result 2"))
                    name.back() = '1';
                record[name] = values[f];
            }
            out.push_back(record);
        }
        return out;
    };
    sptr_t<IRecordSetProvider> backwards;
    // Built directly because recordSets always puts m_first first.
    ASSERT_EQ(factory().createRecordSetProvider(backwards, {}, m_second.get(), m_first.get()), QR_OK);
    const auto forwards = recordSets(m_second.get());
    const std::vector<Condition> byName = {{kBinName, olmix2::variant_t(std::wstring(tiny::kModuleName))}};
    const std::vector<Condition> byPath = {{kSourcePath, olmix2::variant_t(std::wstring(tiny::kSourcePath))},
                                           {kSourceName, olmix2::variant_t(std::wstring(tiny::kSourceName))}};
    // Both functions and the whole binary, so keys of either result alone and the last keys of
    // each are crossed.
    for (const wchar_t* dataPath : {L"function:add", L"function:spin", L""}) {
        SCOPED_TRACE(utf8(dataPath));
        const auto assembly = records(query(forwards, dataPath, kInstructionLevel, L"rva", byName), false);
        // Keeps the comparison from passing on two empty answers.
        EXPECT_FALSE(assembly.empty());
        EXPECT_EQ(records(query(backwards, dataPath, kInstructionLevel, L"rva", byName), true), assembly);
        EXPECT_EQ(records(query(backwards, dataPath, kSourceLineLevel, L"line", byPath), true),
                  records(query(forwards, dataPath, kSourceLineLevel, L"line", byPath), false));
    }
}

TEST_F(Queries, IdsOfTheFirstResultAreMatchedInTheSecondByNameAndPath)
{
    const auto provider = recordSets(m_second.get());
    // A condition by the first result's module id and one by its name must give the same merged
    // records, so the id is carried over to the second result by name.
    const auto byId = query(provider, L"function:add", kInstructionLevel, L"rva",
                            {{kModuleLevel, olmix2::variant_t(std::int64_t(m_ids.module))}});
    const auto byName = query(provider, L"function:add", kInstructionLevel, L"rva",
                              {{kBinName, olmix2::variant_t(std::wstring(tiny::kModuleName))}});
    EXPECT_EQ(rows(byId), rows(byName));
    const auto sourceById = query(provider, L"", kSourceLineLevel, L"line",
                                  {{kSourceFileLevel, olmix2::variant_t(std::int64_t(m_ids.sourceFile))}});
    // The three lines of the source file, found in both results through the first result's file
    // id.
    EXPECT_EQ(rows(sourceById).size(), 3u);
}

TEST_F(Queries, ConditionsThatMatchNothingGiveNoRecords)
{
    // A condition matching nothing still gives all fields, the key and four metrics, with no
    // records.
    const auto records =
        query(recordSets(), L"", kInstructionLevel, L"rva", {{kBinName, olmix2::variant_t(std::wstring(L"notthere"))}});
    ASSERT_TRUE(records);
    EXPECT_EQ(records->getFieldCount(), 5u);
    EXPECT_EQ(records->getRecordCount(), 0u);
    // The name matches but the path does not, so no file is selected.
    const auto wrongPath = query(recordSets(), L"", kSourceLineLevel, L"line",
                                 {{kSourcePath, olmix2::variant_t(std::wstring(L"/elsewhere/kernels.c"))},
                                  {kSourceName, olmix2::variant_t(std::wstring(tiny::kSourceName))}});
    EXPECT_EQ(wrongPath->getRecordCount(), 0u);
}

TEST_F(Queries, ANamedSelectionFilterKeepsItsFunctionInstance)
{
    // The target registers the named filter; the queries below name that filter instead of giving
    // a data path.
    const auto spin = target(*m_first, L"function:spin", L"lumtar_selection_filter_q1");
    EXPECT_EQ(rows(query(recordSets(), L"", kInstructionLevel, L"rva", {}, L"lumtar_selection_filter_q1")),
              (Lines{"u4132 d2 - d2 -", "u4137 d1.5 - d1.5 u300", "u4140 d0.25 d0.25 - -"}));
    // Per line: the function's own file; the instruction without a line counts nowhere.
    EXPECT_EQ(rows(query(recordSets(), L"", kSourceLineLevel, L"line", {}, L"lumtar_selection_filter_q1")),
              (Lines{"u8 d3.5 - d3.5 u300"}));
}

TEST_F(Queries, ANamedSelectionFilterInDifferenceModeKeepsEachResultsTarget)
{
    const auto first = target(*m_first, L"function:spin", L"lumtar_selection_filter_q2");
    // One target per result under the same filter name, so each result is filtered by its own
    // target.
    const auto second = target(*m_second, L"function:spin", L"lumtar_selection_filter_q2");
    EXPECT_EQ(
        rows(query(recordSets(m_second.get()), L"", kSourceLineLevel, L"line", {}, L"lumtar_selection_filter_q2")),
        (Lines{"u8 d3.5 d0.5 - - d3.5 d0.5 u300 -"}));
}

TEST_F(Queries, ACancelledQueryStopsWithItsCode)
{
    sptr_t<TestProgress> progress(new TestProgress);
    // Cancelled before execute starts; code is asked for, so query makes no expectation of QR_OK.
    progress->cancel = true;
    int code = 0;
    const auto records = query(recordSets(), L"function:add", kInstructionLevel, L"rva", {}, nullptr, progress, &code);
    EXPECT_EQ(code, QR_CANCELLED);
    EXPECT_FALSE(records);
    // At least one poll shows that the cancellation was seen through the progress, not assumed.
    EXPECT_GT(progress->polls.load(), 0);
}

namespace {

// Answers true from its n-th poll on.
class CancelAtPoll : public TestProgress {
public:
    explicit CancelAtPoll(int n) : m_n(n) {}
    // Counts every poll; with n = 2 the first poll answers false and the second true.
    bool isCanceled() override { return ++polls >= m_n; }

private:
    int m_n;
};

} // namespace

TEST_F(Queries, AQueryCancelledWhileItsTargetIsLookedUpLeavesTheTargetToTheNextQuery)
{
    // The data path is looked up once per provider; a look-up that was cancelled must not be
    // taken for a path that names nothing.
    const auto provider = recordSets();
    // A separate provider, so this full answer does not look up the path of the provider under
    // test.
    const Lines full = rows(query(recordSets(), L"function:add", kInstructionLevel, L"rva", {}));
    ASSERT_FALSE(full.empty());
    int code = 0;
    // The first poll is the query's own check before it starts; the second comes from the look-up.
    EXPECT_FALSE(query(provider, L"function:add", kInstructionLevel, L"rva", {}, nullptr,
                       sptr_t<TestProgress>(new CancelAtPoll(2)), &code));
    EXPECT_EQ(code, QR_CANCELLED);
    // The same provider, after its cancelled look-up, answers the full records.
    EXPECT_EQ(rows(query(provider, L"function:add", kInstructionLevel, L"rva", {})), full);
    // And the looked-up path answers the same again.
    EXPECT_EQ(rows(query(provider, L"function:add", kInstructionLevel, L"rva", {})), full);
}

TEST_F(Queries, MisuseAnswersCodes)
{
    const auto provider = recordSets();
    sptr_t<IRecordSetQuery> q;
    ASSERT_EQ(provider->createQuery(q), QR_OK);
    sptr_t<IRecordSet> out;
    // A null progress is refused outright, before any level is added.
    EXPECT_EQ(q->execute(out, nullptr, false), QR_INVALID_ARGUMENT);
    EXPECT_EQ(q->setDataPath(L"nonsense"), QR_BAD_CALLSITE_PATH);
    EXPECT_EQ(q->setDataPath(L""), QR_OK);
    sptr_t<IQueryLevel> level;
    // An unknown level leaves the out pointer null.
    EXPECT_EQ(q->addLevel(level, L".code_loc.thread", 0), QR_UNKNOWN_LEVEL);
    EXPECT_FALSE(level);
    EXPECT_EQ(q->addLevel(level, kSourceLineLevel, 0), QR_OK);
    sptr_t<IQueryLevel> second;
    // A query takes one level; a second is refused.
    EXPECT_EQ(q->addLevel(second, kSourceLineLevel, 0), QR_INVALID_ARGUMENT);
    // rva belongs to the instruction level, not the line level.
    EXPECT_EQ(level->addField(L"rva", L"placeholder", true), QR_UNKNOWN_FIELD);
    sptr_t<IQueryFilter> filter;
    EXPECT_EQ(q->createFilter(filter, L"no_such_filter"), QR_UNKNOWN_FILTER);
    ASSERT_EQ(q->createFilter(filter, nullptr), QR_OK);
    EXPECT_EQ(filter->addCondition(L".code_loc.thread", olmix2::variant_t(std::int64_t(1)), true), QR_UNKNOWN_FIELD);
    // The level name alone takes an integer id and the bin_name property a text, so each wrong
    // value type is refused.
    EXPECT_EQ(filter->addCondition(kModuleLevel, olmix2::variant_t(std::wstring(L"demo")), true), QR_INVALID_ARGUMENT);
    EXPECT_EQ(filter->addCondition(kBinName.c_str(), olmix2::variant_t(std::int64_t(1)), true), QR_INVALID_ARGUMENT);
    // Lines of several files cannot share one key: a line level needs a file, a filter or a path.
    EXPECT_EQ(q->execute(out, nullptr, false), QR_INVALID_ARGUMENT);
    EXPECT_FALSE(out);

    sptr_t<IRecordSetProvider> none;
    // A provider needs at least a first result.
    EXPECT_EQ(factory().createRecordSetProvider(none, {}, nullptr, nullptr), QR_INVALID_ARGUMENT);
}

} // namespace
