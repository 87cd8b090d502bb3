#include <gtest/gtest.h>

#include "vantri/doi_descriptor.h"

using vantri_1_4::ColExpansionLevel;
using vantri_1_4::DoiDescriptor;

namespace {

ColExpansionLevel level(const std::wstring& value, const std::wstring& caption)
{
    ColExpansionLevel l;
    l.m_attributeTableToUse = L"table";
    l.m_attributeColumnToDisplay = L"display";
    l.m_attributeColumnValue = value;
    l.m_levelText5 = caption;
    return l;
}

} // namespace

TEST(DoiDescriptor, TooltipNamesTheCurrentLevelsColumn)
{
    EXPECT_TRUE(DoiDescriptor().getTooltip().empty()); // a new descriptor names no column
    DoiDescriptor doi;
    doi.m_expansionsLevels = {level(L"CPU", L"CPU Time"), level(L"CPU:Spin", L"Spin Time")};
    EXPECT_TRUE(doi.getTooltip().empty()); // levels alone do not make it valid
    doi.m_bValid = true;
    EXPECT_NE(doi.getTooltip().find(L"Spin Time"), std::wstring::npos); // a new descriptor is at the last level

    struct Case {
        int current;
        std::wstring resultName;
        std::wstring expected;
        std::wstring absent;
    };
    const Case cases[] = {
        {-1, L"", L"Spin Time", L"CPU Time"},      // -1: the last level
        {0, L"", L"CPU Time", L"Spin Time"},       // an explicit level
        {7, L"", L"Spin Time", L"CPU Time"},       // out of range: the last level
        {-1, L"run 2", L"Spin Time (run 2)", L""}, // the result of a difference view
    };
    for (const Case& c : cases) {
        doi.m_currentExpansionLevel = c.current;
        doi.m_resultName = c.resultName;
        const std::wstring tip = doi.getTooltip();
        EXPECT_NE(tip.find(c.expected), std::wstring::npos) << c.current;
        if (!c.absent.empty()) {
            EXPECT_EQ(tip.find(c.absent), std::wstring::npos) << c.current;
        }
        EXPECT_EQ(tip.find(L"%1"), std::wstring::npos);
        EXPECT_NE(tip, L"%LongDOITooltip"); // the common catalog has the text
    }

    doi.m_expansionsLevels[1].m_levelText5.clear(); // no caption: the internal name stands in
    doi.m_resultName.clear();
    EXPECT_NE(doi.getTooltip().find(L"CPU:Spin"), std::wstring::npos);
}
