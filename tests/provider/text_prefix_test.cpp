// readTextStart: the start of a provider's text read without converting the whole text is what
// the field's getValue starts with, wherever the cut falls among multi-byte and broken sequences;
// fields it cannot read say so.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "olmix/ref_counter.h"
#include "quor/table.h"
#include "quor/text_prefix.h"

using namespace quor4_2;

namespace {

class OtherField : public olmix2::ref_counter_t<IField> {
public:
    const olmix2::variant_bag_t& getProperties() const override { return m_properties; }
    olmix2::variant_t getValue(std::size_t) const override { return olmix2::variant_t(std::wstring(L"text")); }

private:
    olmix2::variant_bag_t m_properties;
};

} // namespace

TEST(TextStart, IsTheStartOfTheFieldsText)
{
    // Valid texts of 1- to 4-byte characters, and broken ones: stray continuation bytes (a run
    // longer than any sequence), a sequence cut short, a lead byte at the end, an overlong form.
    const std::string texts[] = {
        "",
        "plain ascii text",
        "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC \xF0\x9F\x98\x80\xF0\x9F\x98\x80 end",
        "a\x80\x80\x80\x80\x80\x80"
        "b\xBF"
        "c",
        "\xE2\x82"
        "x\xF0\x9F\x98"
        "y\xC3",
        "\xC0\xAF\xE0\x80\xAF z \xF4\x90\x80\x80",
        "\xE2\x82\xAC\x80\x80\x80\x80\xE2\x82\xAC",
    };
    auto table = std::make_shared<detail::Table>();
    table->columns = {{L"text", FT_TEXT}, {L"any", FT_TEXT}};
    table->columns[0].storage = detail::ST_TEXT;
    for (const std::string& text : texts)
        table->columns[0].appendText(text);
    table->columns[1].values.assign(std::size(texts), olmix2::variant_t(std::wstring(L"a variant")));
    table->recordCount = std::size(texts);
    const auto records = detail::makeRecordSet(table);
    const olmix2::sptr_t<IField> field = records->getField(0);

    for (std::size_t r = 0; r < std::size(texts); ++r) {
        const std::wstring whole = field->getValue(r).wide();
        const bool valid = whole.find(L'\xFFFD') == std::wstring::npos;
        for (std::size_t maxChars = 0; maxChars <= whole.size() + 1; ++maxChars) {
            std::wstring start = L"left over";
            ASSERT_TRUE(readTextStart(field.get(), r, maxChars, start));
            EXPECT_EQ(whole.compare(0, start.size(), start), 0) << "record " << r << ", " << maxChars << " characters";
            EXPECT_GE(start.size(), std::min(maxChars, whole.size())) << "record " << r << ", " << maxChars;
            if (valid) {
                EXPECT_EQ(start.size(), std::min(maxChars, whole.size())) << "record " << r << ", " << maxChars;
            }
            EXPECT_LE(start.size(), 4 * maxChars) << "record " << r << ", " << maxChars;
        }
    }

    // Past the last record, the text is empty as getValue's; other fields are not read.
    std::wstring start = L"left over";
    EXPECT_TRUE(readTextStart(field.get(), std::size(texts), 5, start));
    EXPECT_TRUE(start.empty());
    EXPECT_FALSE(readTextStart(records->getField(1).get(), 0, 5, start));
    EXPECT_FALSE(readTextStart(olmix2::sptr_t<IField>(new OtherField).get(), 0, 5, start));
    EXPECT_FALSE(readTextStart(nullptr, 0, 5, start));
}
