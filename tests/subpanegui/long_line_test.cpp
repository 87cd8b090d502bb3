// The source view of a small result whose source file holds a line of 2 MB, loaded by the real
// configuration, layout and provider into a pane on screen: the line's cell is measured and shown
// only as far as a cell shows it (its first characters and "..."), while the model keeps the
// whole line for a copy or an export.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>

#include "configuration/configuration_quintor.h"
#include "model/model_source.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "sova/strings.h"
#include "stavro/session_storage.h"
#include "subpane/sub_pane_source.h"
#include "support/result_fixture.h"
#include "support/task_recorder.h"
#include "support/test_files.h"
#include "support/wx_wait.h"
#include "tarn/result.h"
#include "trovel/file_finder.h"
#include "zindel/kryn_grid.h"
#include "zindel/label_layout.h"

using namespace brisel_test;
using brisel_2_9::ConfigurationQuintor;

namespace {

constexpr std::size_t kLongLine = 2 * 1024 * 1024;
// How long the toolkit may take to show and lay out the windows on a busy machine.
constexpr long kWaitMs = 20000;

class LongSourceLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tiny result's source file with its line 2 ("{") followed by a comment of 2 MB.
        std::string text = SOVA_2_9::strings::utf16_to_utf8(tiny::kSourceText);
        const std::size_t secondLineEnd = text.find('\n', text.find('\n') + 1);
        m_longLine = "{ //" + std::string(kLongLine - 4, 'x');
        text.replace(text.find('\n') + 1, secondLineEnd - text.find('\n') - 1, m_longLine);
        writeBytes(m_dir.file("kernels.c"), text);
        tiny::Program program;
        program.sourcePath = m_dir.wfile("kernels.c");
        tiny::Ids ids;
        ASSERT_EQ(tiny::write(m_dir.file("result"), ids, program), tarn_1_18::TN_OK);
        ASSERT_EQ(tarn_1_18::Result::open(m_dir.wfile("result"), m_result), tarn_1_18::TN_OK);

        m_frame = new wxFrame(nullptr, wxID_ANY, "long line", wxPoint(0, 0), wxSize(900, 500));
        m_panel = new wxPanel(m_frame, wxID_ANY);
        m_frame->Show();
        ASSERT_TRUE(waitFor([this] { return m_frame->IsShownOnScreen(); }, kWaitMs));

        m_manager = brisel_2_9::Manager::createManager(m_frame);
        m_manager->addResult(m_result.get(), TV_2_8::createSearchManipulator());
        m_manager->setResultDescriptor(m_result.get(), vantri_1_4::ResultDescriptor(m_result->getDisplayName()));
        TaskRecorder tasks(*m_manager);
        olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
        session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(L"function:add"));
        session->storage(L"internal")->setValue(L"name", std::wstring(L"long line"));
        const auto keys = ConfigurationQuintor::setKeyStateFunction(+[] { return ConfigurationQuintor::KeyState{}; });
        m_configuration = m_manager->createConfigurationQuintor();
        const brisel_2_9::init_result_t initialised =
            m_configuration->init(olmix2::sptr_t<stavro::ISessionStorageAccessor>(session), L"long line", false,
                                  brisel_2_9::DoiDescriptor(), brisel_2_9::path_mapping_t(), nullptr);
        ConfigurationQuintor::setKeyStateFunction(keys);
        ASSERT_EQ(initialised, brisel_2_9::init_success);
        m_pane = m_manager->createPane(m_panel, olmix2::sptr_t<stavro::ISessionStorageAccessor>(session), L"long");
        m_configuration->fillPane(m_pane);
        tasks.runAll();
        // The frame lays the view's grid out when the toolkit gets to it, later on a busy machine.
        m_frame->Update();
        ASSERT_TRUE(waitFor([this] { return gridLaidOut(); }, kWaitMs)) << "the view's grid was not laid out";
    }

    void TearDown() override
    {
        // The pane's windows (left to the host) read the result: they go before it does.
        if (m_manager && m_pane)
            m_manager->deletePane(m_pane);
        m_pane.reset();
        if (m_panel)
            m_panel->DestroyChildren();
        m_configuration.reset();
        m_manager.reset();
        m_result.reset();
        if (m_frame)
            m_frame->Destroy();
        waitFor([] { return wxTopLevelWindows.empty(); }, kWaitMs);
    }

    brisel_2_9::SubPaneSource* sourceView() const
    {
        const brisel_2_9::sptr_t<brisel_2_9::PaneImpl> impl = brisel_2_9::toPaneImpl(m_pane);
        return impl ? dynamic_cast<brisel_2_9::SubPaneSource*>(impl->getActiveSubPane()) : nullptr;
    }

    // The source view's grid has its size, and its columns, the main one widened to what the
    // others leave, fill its width: the resizing model has given them their widths for it.
    bool gridLaidOut() const
    {
        brisel_2_9::SubPaneSource* view = sourceView();
        const auto* control = view ? static_cast<zindelgrid_61::KrynGrid*>(view->getGridControl()) : nullptr;
        const wxGrid* grid = control ? control->GetGrid() : nullptr;
        if (!grid || grid->GetClientSize().x <= 0 || grid->GetNumberCols() == 0)
            return false;
        int columns = 0;
        for (int position = 0; position < grid->GetNumberCols(); ++position)
            columns += grid->GetColSize(position);
        return columns == grid->GetClientSize().x;
    }

    TempDir m_dir;
    std::string m_longLine;
    std::unique_ptr<tarn_1_18::Result> m_result;
    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    brisel_2_9::sptr_t<brisel_2_9::Manager> m_manager;
    brisel_2_9::sptr_t<brisel_2_9::Configuration> m_configuration;
    brisel_2_9::sptr_t<brisel_2_9::Pane> m_pane;
};

} // namespace

TEST_F(LongSourceLine, TheCellShowsTheLinesStartAndTheModelKeepsItWhole)
{
    ASSERT_EQ(m_pane->getState(), brisel_2_9::PANE_STATE_READY);
    brisel_2_9::SubPaneSource* view = sourceView();
    ASSERT_NE(view, nullptr);
    auto& grid = *static_cast<zindelgrid_61::KrynGrid*>(view->getGridControl());
    auto& model = *static_cast<brisel_2_9::ModelSource*>(view->getModel());
    ASSERT_EQ(model.getDataRowCount(), tiny::kSourceLineCount);
    const int sourceColumn = model.getSourceColumn();
    const std::wstring whole = model.GetCellText(1, sourceColumn);
    ASSERT_EQ(whole.size(), m_longLine.size());
    EXPECT_EQ(whole.substr(0, 4), L"{ //");
    // What the cell lays out and draws, read from the start of the provider's line only.
    EXPECT_EQ(model.GetShownCellText(1, sourceColumn), zindelfrw_61::ShownText(whole));

    // The column is as wide as what the cell shows, its first characters and "..." (a few
    // pixels per character), not as the whole line.
    zindelgrid_61::IResizingModel::IHeader& header = grid.GetHeader();
    const int position = header.GetVisibleIndex(sourceColumn);
    ASSERT_GE(position, 0);
    const int shownLength = int(zindelfrw_61::ShownText(whole).size());
    for (const bool allRows : {false, true}) {
        const int width = header.GetColumnOptimalWidth(position, allRows);
        EXPECT_GT(width, 3 * shownLength);
        EXPECT_LT(width, 20 * shownLength);
    }
    EXPECT_LT(grid.GetGrid()->GetColSize(position), 20 * shownLength);
}
