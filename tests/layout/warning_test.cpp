// The common dialogs' warning: texts from the catalog with their arguments, keys standing in for
// missing texts, and the replaceable way it is shown.
#include <gtest/gtest.h>

#include "mirelle/warning.h"

using namespace mirelle_1_0;

namespace {

// Records what the shower last received; it is global because setWarningShower takes a plain
// function pointer, which cannot carry state.
struct Shown {
    int count = 0;
    wxWindow* parent = nullptr;
    Warning warning;
};
Shown g_shown;

int recordWarning(wxWindow* parent, const Warning& warning)
{
    ++g_shown.count;
    g_shown.parent = parent;
    g_shown.warning = warning;
    // A distinctive value, so the test can see that showWarning returns the shower's result
    // unchanged.
    return 5100;
}

class WarningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shown = Shown();
        // Keeps the shower that was installed before, so TearDown can restore it for other tests.
        m_previous = setWarningShower(&recordWarning);
        // Both texts contain %1, so each argument list can be seen to act only on its own text.
        ASSERT_TRUE(m_catalog.parse("missing=Line %1 has no code\nhint=Rebuild %1 with -g\n"));
    }
    void TearDown() override { setWarningShower(m_previous); }

    WarningShower m_previous = nullptr;
    SOVA_2_9::catalog_t m_catalog;
};

TEST_F(WarningTest, ShowsTheCatalogTextsWithTheirArguments)
{
    auto* parent = reinterpret_cast<wxWindow*>(0x1000); // only passed on, never used
    EXPECT_EQ(showWarning(parent, &m_catalog, L"missing", L"hint", {{L"%1", L"7"}}, {{L"%1", L"demo"}}), 5100);
    EXPECT_EQ(g_shown.count, 1);
    EXPECT_EQ(g_shown.parent, parent);
    EXPECT_EQ(g_shown.warning.message, L"Line 7 has no code");
    EXPECT_EQ(g_shown.warning.supplement, L"Rebuild demo with -g");
}

TEST_F(WarningTest, AKeyWithoutTextShowsTheKey)
{
    // An unknown key is shown as the key itself while the other text is still resolved; without a
    // catalog both keys are shown as they are.
    showWarning(nullptr, &m_catalog, L"unknownKey", L"hint");
    EXPECT_EQ(g_shown.warning.message, L"unknownKey");
    EXPECT_EQ(g_shown.warning.supplement, L"Rebuild %1 with -g");
    showWarning(nullptr, nullptr, L"missing", L"hint");
    EXPECT_EQ(g_shown.warning.message, L"missing");
    EXPECT_EQ(g_shown.warning.supplement, L"hint");
    EXPECT_EQ(g_shown.count, 2);
}

TEST_F(WarningTest, ResettingRestoresTheModalWindow)
{
    // setWarningShower returns the shower it replaces; resetting with null installs a non-null
    // default that differs from recordWarning.
    EXPECT_EQ(setWarningShower(nullptr), &recordWarning);
    const WarningShower modal = setWarningShower(&recordWarning);
    EXPECT_NE(modal, nullptr);
    EXPECT_NE(modal, &recordWarning);
}

} // namespace
