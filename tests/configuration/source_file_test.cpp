// The source file of a load through the real provider and layouts: a file the user skipped ends
// the load as the view-choice table says (no assembly view after it), and the host's path mapping
// moves where the source is read.
#include <cwchar>

#include "configuration/configuration_data.h"
#include "configuration_fixture.h"
#include "layout/layout_quintor_source.h"
#include "support/provider_fixture.h"
#include "support/test_task.h"

using namespace brisel_2_9;

namespace {

using SourceFileTest = brisel_test::ConfigurationFixture;

std::wstring firstLineOf(const LayoutQuintor& layout)
{
    if (!layout.baseRecordSet || layout.baseRecordSet->getRecordCount() == 0)
        return L"";
    const olmix2::variant_t text = layout.baseRecordSet->getField(1)->getValue(0);
    return text.wide() ? text.wide() : L"";
}

} // namespace

TEST_F(SourceFileTest, ASkippedSourceFileEndsTheLoadWithoutTheAssemblyView)
{
    // "lost" has code with lines of lost.c, which is neither on disk nor stored in the result.
    std::unique_ptr<tarn_1_18::Result> edges;
    const auto dir = s_dir->file("edges-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    ASSERT_EQ(brisel_test::edges::write(dir), tarn_1_18::TN_OK);
    ASSERT_EQ(tarn_1_18::Result::open(dir.wstring(), edges), tarn_1_18::TN_OK);
    m_manager = Manager::createManager(nullptr);
    m_manager->addResult(edges.get(), TV_2_8::createSearchManipulator());
    m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:lost"));

    sptr_t<ConfigurationQuintor> conf = make();
    ASSERT_EQ(init(conf), init_success);
    // A cancelled configuration shows no question: the file search answers as a user who skips.
    conf->cancel();
    brisel_test::TestTask task;
    conf->fillPaneData(task);
    EXPECT_FALSE(conf->getFileSearchCallback().m_showAssembly);
    EXPECT_EQ(conf->getDataDerived()->fillStatus, init_not_available);
    EXPECT_TRUE(dynamic_cast<LayoutQuintorSource*>(conf->getDataDerived()->layout.get()))
        << "the assembly view was loaded after the user skipped the source file";
    conf.reset();
    m_manager.reset();
}

TEST_F(SourceFileTest, ThePathMappingMovesWhereTheSourceIsRead)
{
    // The result recorded /src/demo/kernels.c and stores its text; the host maps the folder to
    // one of this machine, where the file has other lines.
    std::string text;
    for (int i = 1; i <= brisel_test::tiny::kSourceLineCount; ++i)
        text += "mapped line " + std::to_string(i) + "\n";
    brisel_test::TempDir here;
    brisel_test::writeBytes(here.file("kernels.c"), text);
    path_mapping_t mapping;
    mapping.add(L"/src/demo", here.path().wstring());

    for (const wchar_t* callsite : {L"function:add", L"source:/src/demo/kernels.c:3"}) {
        SCOPED_TRACE(std::string(callsite, callsite + std::wcslen(callsite)));
        m_session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(callsite));
        sptr_t<ConfigurationQuintor> conf = make();
        ASSERT_EQ(init(conf, mapping), init_success);
        brisel_test::TestTask task;
        conf->fillPaneData(task);
        ASSERT_EQ(conf->getDataDerived()->fillStatus, init_success);
        const sptr_t<LayoutQuintor> layout = conf->getDataDerived()->layout;
        ASSERT_TRUE(dynamic_cast<LayoutQuintorSource*>(layout.get()));
        EXPECT_EQ(firstLineOf(*layout), L"mapped line 1");
        EXPECT_EQ(conf->getDataDerived()->getDesc().getResolvedSourceFileName(), here.wfile("kernels.c"));
    }
}
