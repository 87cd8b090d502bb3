#include <gtest/gtest.h>

#include "vantri/doi_descriptor.h"
#include "vantri/result_descriptor.h"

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

TEST(DoiDescriptor, DefaultNamesNoColumn)
{
    const DoiDescriptor doi;
    EXPECT_FALSE(doi.m_bValid);
    EXPECT_EQ(doi.m_resultIndex, -1);
    EXPECT_EQ(doi.m_currentExpansionLevel, -1);
    EXPECT_TRUE(doi.m_resultName.empty());
    EXPECT_TRUE(doi.m_expansionsLevels.empty());
    EXPECT_TRUE(doi.m_doiInfoFirst.empty());
    EXPECT_TRUE(doi.m_doiInfoSecond.empty());
    EXPECT_EQ(doi, DoiDescriptor()); // default descriptors compare equal, no indeterminate member
    EXPECT_TRUE(doi.getTooltip().empty());
}

TEST(DoiDescriptor, LevelsKeepTheirDeclaredOrder)
{
    // Aggregate initialisation follows declaration order, which the grid models rely on.
    const ColExpansionLevel l{L"1", L"2", L"3", L"4", L"5"};
    EXPECT_EQ(l.m_attributeTableToUse, L"1");
    EXPECT_EQ(l.m_attributeColumnToDisplay, L"2");
    EXPECT_EQ(l.m_levelText3, L"3");
    EXPECT_EQ(l.m_attributeColumnValue, L"4");
    EXPECT_EQ(l.m_levelText5, L"5");
}

TEST(DoiDescriptor, CopyIsIndependent)
{
    DoiDescriptor doi;
    doi.m_bValid = true;
    doi.m_columnType = 2;
    doi.m_expansionsLevels = {level(L"CPU", L"CPU Time")};
    DoiDescriptor copy = doi;
    EXPECT_EQ(copy, doi);
    copy.m_expansionsLevels[0].m_attributeColumnValue = L"Spin";
    copy.m_currentExpansionLevel = 0;
    EXPECT_EQ(doi.m_expansionsLevels[0].m_attributeColumnValue, L"CPU");
    EXPECT_EQ(doi.m_currentExpansionLevel, -1);
}

TEST(DoiDescriptor, TooltipNamesTheCurrentLevelsColumn)
{
    DoiDescriptor doi;
    doi.m_bValid = true;
    doi.m_expansionsLevels = {level(L"CPU", L"CPU Time"), level(L"CPU:Spin", L"Spin Time")};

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

TEST(ResultDescriptor, HoldsOneText)
{
    EXPECT_TRUE(vantri_1_4::ResultDescriptor().m_description.empty());
    const vantri_1_4::ResultDescriptor a(L"baseline");
    vantri_1_4::ResultDescriptor b = a;
    EXPECT_EQ(b, a);
    b.m_description = L"other";
    EXPECT_EQ(a.m_description, L"baseline");
}
