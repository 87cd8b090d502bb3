/*
 * Tests the in-place static text: the width it wraps its words at, taken from the control parent's
 * width, its border and a minimum wrap width, and also the window it lands on, the bold flag and
 * the zero height of an empty text. Each control is created on the fixture's host window.
 */
#include <gtest/gtest.h>

#include "pindar/inplace_static_text.h"
#include "stack_fixture.h"

using pindar_1_0::InplaceControlParent;
using pindar_1_0::InplaceStaticText;

namespace {

using StaticTextTest = brisel_test::StackFixture;

TEST_F(StaticTextTest, WrapsAtTheParentWidthLessBordersButNotBelowTheMinimum)
{
    // The expected wrap is the width less one border on each side, raised to the minimum: 360 -
    // 2*5 = 350, while 100 - 10 = 90 is below 176, so 176.
    struct Case {
        int width, border, minWrap, expected;
    } cases[] = {
        {360, 5, 176, 350}, // what the pane passes
        {100, 5, 176, 176}, // a narrow stack still gets readable lines
        {360, 0, 0, 360},
        {360, -4, 0, 360}, // a negative border counts as none
    };
    for (const Case& c : cases) {
        auto* text =
            new InplaceStaticText(InplaceControlParent(m_host, c.width), L"some words", false, c.border, c.minWrap);
        EXPECT_EQ(text->getWrapWidth(), c.expected) << c.width << " " << c.border << " " << c.minWrap;
        // Destroyed at once so that the next case starts with only its own control on the host.
        text->Destroy();
    }
}

TEST_F(StaticTextTest, ShowsItsTextOnTheControlParentsWindow)
{
    const std::wstring words = L"The file could not be found in any of the folders of the search list, so "
                               L"the view shows what it can without it.";
    auto* text = new InplaceStaticText(InplaceControlParent(m_host, 200), words, false, 5, 176);
    EXPECT_EQ(text->GetParent(), m_host);
    EXPECT_EQ(text->getText(), words);
    EXPECT_TRUE(text->getTextControl()->IsShown());
    // Wrapped into lines no wider than the wrap width.
    EXPECT_NE(text->getTextControl()->GetLabel().Find('\n'), wxNOT_FOUND);
    EXPECT_LE(text->getTextControl()->GetBestSize().GetWidth(), text->getWrapWidth());
    EXPECT_NE(text->getTextControl()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(StaticTextTest, BoldFlagSelectsTheBoldFace)
{
    auto* text = new InplaceStaticText(InplaceControlParent(m_host, 360), L"bold", true, 5, 176);
    EXPECT_EQ(text->getTextControl()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

TEST_F(StaticTextTest, EmptyTextTakesNoHeight)
{
    auto* empty = new InplaceStaticText(InplaceControlParent(m_host, 360), L"", false, 5, 176);
    auto* full = new InplaceStaticText(InplaceControlParent(m_host, 360), L"x", false, 5, 176);
    EXPECT_EQ(empty->GetBestSize().GetHeight(), 0);
    EXPECT_GT(full->GetBestSize().GetHeight(), 10); // a line and both borders
}

} // namespace
