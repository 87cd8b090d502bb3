// NumberColumn: the numbers of a provider's field read straight from its table give what the
// field's getValue gives, record by record and past the last; fields it cannot read say so.
#include "provider_test_util.h"

#include "quor/number_column.h"

using namespace brisel_test;
using namespace quor4_2;

namespace {

class NumberColumns : public ProviderCase {
protected:
    // Every field of the record set: attached as expected, and where attached, every record (and
    // two past the last) read as getValue reads it. Answers how many fields were attached.
    std::size_t expectSameValues(const sptr_t<IRecordSet>& records)
    {
        std::size_t attached = 0;
        for (std::size_t f = 0; f < records->getFieldCount(); ++f) {
            const sptr_t<IField> field = records->getField(f);
            NumberColumn numbers;
            if (!numbers.attach(field.get())) {
                EXPECT_FALSE(numbers.attached());
                continue;
            }
            ++attached;
            for (std::size_t r = 0; r < records->getRecordCount() + 2; ++r)
                EXPECT_EQ(cell(numbers.value(r)), cell(field->getValue(r))) << "field " << f << ", record " << r;
        }
        return attached;
    }
};

class OtherField : public olmix2::ref_counter_t<IField> {
public:
    const olmix2::variant_bag_t& getProperties() const override { return m_properties; }
    olmix2::variant_t getValue(std::size_t) const override { return olmix2::variant_t(1.5); }

private:
    olmix2::variant_bag_t m_properties;
};

} // namespace

TEST_F(NumberColumns, ReadAsTheFieldsDo)
{
    // A table of its own: integers with records that have none, reals that all have one, text
    // and variants (not numbers the column reads).
    auto table = std::make_shared<detail::Table>();
    table->columns = {{L"count", FT_COUNT}, {L"time", FT_TIME}, {L"name", FT_TEXT}, {L"any", FT_COUNT}};
    table->columns[0].storage = detail::ST_INTEGERS;
    table->columns[0].integers = {5, 0, 7, 9};
    table->columns[0].present = {1, 0, 1, 0};
    table->columns[1].storage = detail::ST_REALS;
    table->columns[1].reals = {0.5, -0.0, 2.25, 1e300};
    table->columns[2].storage = detail::ST_TEXT;
    for (const char* text : {"a", "bc", "", "d"})
        table->columns[2].appendText(text);
    table->columns[3].values = {olmix2::variant_t(std::uint64_t(3)), olmix2::variant_t(), olmix2::variant_t(4.0),
                                olmix2::variant_t(std::uint64_t(1))};
    table->recordCount = 4;
    EXPECT_EQ(expectSameValues(detail::makeRecordSet(table)), 2u);

    // Linked onto a view's records, some of which have no sample: borrowed through the link.
    const auto instructions = view(target(*m_first, L"function:add"), kInstructionLevel);
    const auto metrics = query(recordSets(), L"function:add", kInstructionLevel, L"rva",
                               {{kModuleLevel, olmix2::variant_t(std::int64_t(m_ids.module))}});
    sptr_t<AggregatedRS> linked(new AggregatedRS(instructions, 0, metrics, true, true));
    ASSERT_EQ(linked->init(sptr_t<IProgress>(new TestProgress)), QR_OK);
    EXPECT_EQ(expectSameValues(sptr_t<IRecordSet>(linked.get())), 4u);

    // Two results merged and linked onto the view; whatever is attached reads the same.
    const auto difference = query(recordSets(m_second.get()), L"function:add", kInstructionLevel, L"rva", {});
    sptr_t<AggregatedRS> both(new AggregatedRS(instructions, 0, difference, true, true));
    ASSERT_EQ(both->init(sptr_t<IProgress>(new TestProgress)), QR_OK);
    expectSameValues(sptr_t<IRecordSet>(both.get()));

    // Nothing of another record set, and no field at all.
    NumberColumn numbers;
    EXPECT_FALSE(numbers.attach(sptr_t<IField>(new OtherField).get()));
    EXPECT_FALSE(numbers.attach(nullptr));
    EXPECT_FALSE(numbers.attached());
}
