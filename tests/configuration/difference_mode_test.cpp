// Difference mode over results of two different programs: which view the data step loads when the
// second result names another source file, another binary, or both. Each second result is a tiny
// result of its own, so the targets, and the names they report, come from real data.
#include "configuration/configuration_data.h"
#include "configuration_fixture.h"
#include "core/messages.h"
#include "layout/layout_quintor_assembly.h"
#include "support/test_task.h"

using namespace brisel_2_9;
using brisel_test::FakeLayout;
using brisel_test::LayoutScript;
namespace tiny = brisel_test::tiny;

namespace {

enum other_t { SAME_PROGRAM, OTHER_SOURCE, OTHER_BINARY_PATH, OTHER_BINARY_NAME, OTHER_PROGRAM, OTHER_COUNT };

tiny::Program programOf(other_t other)
{
    tiny::Program p;
    if (other == OTHER_SOURCE || other == OTHER_PROGRAM)
        p.sourcePath = L"/src/other/kernels.c"; // same file name, another file
    if (other == OTHER_BINARY_PATH || other == OTHER_PROGRAM)
        p.modulePath = L"/opt/other/bin/demo";
    if (other == OTHER_BINARY_NAME)
        p.moduleName = L"other"; // the binary's identity differs, its path does not
    return p;
}

class TwoProgramsTest : public brisel_test::ConfigurationFixture {
protected:
    static void SetUpTestSuite()
    {
        ConfigurationFixture::SetUpTestSuite();
        for (int i = 0; i < OTHER_COUNT; ++i) {
            tiny::Ids ids;
            const auto dir = s_dir->file("other" + std::to_string(i));
            ASSERT_EQ(tiny::write(dir, ids, programOf(other_t(i))), tarn_1_18::TN_OK);
            ASSERT_EQ(tarn_1_18::Result::open(dir.wstring(), s_others[i]), tarn_1_18::TN_OK);
        }
    }
    static void TearDownTestSuite()
    {
        for (auto& r : s_others)
            r.reset();
        ConfigurationFixture::TearDownTestSuite();
    }

    // A configuration of a new manager that compares the tiny result with the given second one.
    sptr_t<ConfigurationQuintor> compareWith(other_t other)
    {
        m_manager = Manager::createManager(nullptr);
        m_manager->addResult(s_results[0].get(), TV_2_8::createSearchManipulator());
        m_manager->addResult(s_others[other].get(), TV_2_8::createSearchManipulator());
        sptr_t<ConfigurationQuintor> conf = make();
        EXPECT_EQ(init(conf), init_success);
        EXPECT_TRUE(conf->getDataInput()->target2);
        return conf;
    }

    static std::unique_ptr<tarn_1_18::Result> s_others[OTHER_COUNT];
};

std::unique_ptr<tarn_1_18::Result> TwoProgramsTest::s_others[OTHER_COUNT];

const char* const kOtherNames[] = {"same program", "other source", "other binary path", "other binary name",
                                   "other program"};

} // namespace

TEST_F(TwoProgramsTest, TheViewChoiceComparesSourcesAndBinaries)
{
    const std::wstring mismatch = getMessage(L"binariesDoNotMatchText");
    ASSERT_NE(mismatch, L"binariesDoNotMatchText"); // the catalog has a text
    struct Case {
        other_t other;
        bool ctrl;
        init_result_t source;
        bool skippedAFile; // a file question during the source view, answered without the assembly view
        std::vector<std::string> layouts;
        int status;
        bool binariesDiffer; // the error text is the binaries' mismatch
    } cases[] = {
        // Sources differ: the source view is skipped; the assembly view loads when the binaries match.
        {OTHER_SOURCE, false, init_success, false, {"assembly"}, init_success, false},
        {OTHER_PROGRAM, false, init_success, false, {}, init_failed, true},
        // Same source, other binary: the source view is enough; its fall-back is refused.
        {OTHER_BINARY_PATH, false, init_success, false, {"source"}, init_success, false},
        {OTHER_BINARY_PATH, false, init_not_available, false, {"source"}, init_failed, true},
        {OTHER_BINARY_NAME, false, init_not_available, false, {"source"}, init_failed, true},
        {OTHER_BINARY_PATH, false, init_not_available, true, {"source"}, init_not_available, false},
        // Ctrl held: the sources are not compared, the binaries are.
        {OTHER_SOURCE, true, init_success, false, {"assembly"}, init_success, false},
        {OTHER_BINARY_PATH, true, init_success, false, {}, init_failed, true},
        {OTHER_BINARY_NAME, true, init_success, false, {}, init_failed, true},
        // One program twice: both views stay open to it.
        {SAME_PROGRAM, false, init_not_available, false, {"source", "assembly"}, init_success, false},
        {SAME_PROGRAM, true, init_success, false, {"assembly"}, init_success, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(kOtherNames[c.other]) + (c.ctrl ? ", Ctrl" : "") + ", source answers " +
                                 std::to_string(c.source) + (c.skippedAFile ? ", a file skipped" : "");
        brisel_test::g_keys = {false, c.ctrl};
        LayoutScript script;
        script.sourceResult = c.source;
        if (c.skippedAFile)
            script.skipAFileDuringTheSourceView();
        FakeLayout::install(&script);
        sptr_t<ConfigurationQuintor> conf = compareWith(c.other);
        brisel_test::TestTask task;
        conf->fillPaneData(task);
        EXPECT_EQ(script.layoutsMade(), c.layouts) << what;
        EXPECT_EQ(conf->getDataDerived()->fillStatus, c.status) << what;
        if (c.binariesDiffer) {
            EXPECT_EQ(std::wstring(conf->getLastError()), mismatch) << what;
        } else {
            EXPECT_NE(std::wstring(conf->getLastError()), mismatch) << what;
        }
    }
}

// The same choice with the real views: another source file alone still opens the assembly view
// of the common binary; another program ends with the mismatch, and without a view.
TEST_F(TwoProgramsTest, WithTheRealViews)
{
    FakeLayout::install(nullptr);
    brisel_test::TestTask task;
    {
        sptr_t<ConfigurationQuintor> conf = compareWith(OTHER_SOURCE);
        conf->fillPaneData(task);
        EXPECT_EQ(conf->getDataDerived()->fillStatus, init_success) << std::wstring(conf->getLastError());
        EXPECT_TRUE(dynamic_cast<LayoutQuintorAssembly*>(conf->getDataDerived()->layout.get()));
    }
    {
        sptr_t<ConfigurationQuintor> conf = compareWith(OTHER_PROGRAM);
        conf->fillPaneData(task);
        EXPECT_EQ(conf->getDataDerived()->fillStatus, init_failed);
        EXPECT_EQ(std::wstring(conf->getLastError()), getMessage(L"binariesDoNotMatchText"));
        EXPECT_FALSE(conf->getDataDerived()->layout);
    }
}
