// A real pane in a frame on the bundled sample results (samples/hotspots-a, and -b for a
// difference view), loaded with the real configuration, layouts and provider: the load and update
// tasks run through a task recorder, so every step is the product's own and the test decides when
// they run. The source files are found in the sample's source folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "model/model_tabular.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "stavro/session_storage.h"
#include "subpane/sub_pane_assembly.h"
#include "subpane/sub_pane_source.h"
#include "subpane/toolbar.h"
#include "support/task_recorder.h"
#include "support/warning_recorder.h"
#include "support/wx_wait.h"
#include "tarn/result.h"
#include "trovel/file_finder.h"
#include "zindel/kryn_grid.h"

namespace brisel_test {

inline const wchar_t* const kSampleFunction =
    L"function:hotspots::multiplyRows(double const*, double const*, double*, int, int, int)";

class ViewFixture : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    struct EditorRequest {
        std::wstring file;
        unsigned row;
        unsigned third;
    };

    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(0, 0), wxSize(1000, 640));
        m_panel = new wxPanel(m_frame, wxID_ANY);
        m_frame->Show();
        ASSERT_TRUE(waitFor([this] { return m_frame->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        closePane();
        m_tasks.reset();
        m_configuration.reset();
        m_manager.reset();
        for (auto& result : m_results)
            result.reset();
        m_frame->Destroy();
        waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    // Loads the demo function's view (assembly: with Ctrl held, as the host's --assembly does);
    // false with the reason as a test failure when something cannot be opened.
    bool load(bool assembly, bool difference = false, const std::wstring& callsite = kSampleFunction)
    {
        const std::filesystem::path samples(BRISEL_SAMPLE_RESULTS_DIR);
        const char* names[2] = {"hotspots-a", "hotspots-b"};
        m_manager = brisel_2_9::Manager::createManager(m_frame);
        m_manager->m_nativeEditorRequested.connect(this, &ViewFixture::onEditor);
        for (int i = 0; i < (difference ? 2 : 1); ++i) {
            const std::filesystem::path directory = samples / names[i];
            if (tarn_1_18::Result::open(directory.wstring(), m_results[i]) != tarn_1_18::TN_OK) {
                ADD_FAILURE() << "cannot open " << directory << " (the hotspots_results target builds it)";
                return false;
            }
            TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> finder = TV_2_8::createSearchManipulator();
            if (TV_2_8::ObjectPtr<TV_2_8::IEditableSearchDirContainer> dirs = finder->getSearchDirContainer())
                dirs->addDirectory(0, std::filesystem::path(BRISEL_SAMPLE_SOURCES_DIR).wstring().c_str(), 0, 0);
            m_manager->addResult(m_results[i].get(), finder);
            m_manager->setResultDescriptor(m_results[i].get(),
                                           vantri_1_4::ResultDescriptor(m_results[i]->getDisplayName()));
        }
        m_tasks = std::make_unique<TaskRecorder>(*m_manager);
        olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
        session->storage(L"briselPane")->setValue(L"dataCallsitePath", callsite);
        session->storage(L"internal")->setValue(L"name", std::wstring(L"views"));

        using brisel_2_9::ConfigurationQuintor;
        const auto keys = ConfigurationQuintor::setKeyStateFunction(
            assembly ? +[] { return ConfigurationQuintor::KeyState{false, true}; }
                     : +[] { return ConfigurationQuintor::KeyState{}; });
        m_configuration = m_manager->createConfigurationQuintor();
        const brisel_2_9::init_result_t initialised =
            m_configuration->init(olmix2::sptr_t<stavro::ISessionStorageAccessor>(session), L"hotspots", false,
                                  brisel_2_9::DoiDescriptor(), brisel_2_9::path_mapping_t(), nullptr);
        ConfigurationQuintor::setKeyStateFunction(keys);
        if (initialised != brisel_2_9::init_success) {
            ADD_FAILURE() << "configuration init failed";
            return false;
        }
        m_pane = m_manager->createPane(m_panel, olmix2::sptr_t<stavro::ISessionStorageAccessor>(session), L"views");
        m_impl = brisel_2_9::toPaneImpl(m_pane);
        m_configuration->fillPane(m_pane);
        m_tasks->runAll();
        settle();
        return true;
    }

    // Deletes the pane, then the windows it left in the panel (a host's part): its view reads
    // the results, which the test may let go next.
    void closePane()
    {
        if (m_manager && m_pane)
            m_manager->deletePane(m_pane);
        m_impl.reset();
        m_pane.reset();
        if (m_panel)
            m_panel->DestroyChildren();
    }

    brisel_2_9::SubPaneTabular* view() const
    {
        return m_impl ? dynamic_cast<brisel_2_9::SubPaneTabular*>(m_impl->getActiveSubPane()) : nullptr;
    }
    brisel_2_9::SubPaneSource* sourceView() const
    {
        return m_impl ? dynamic_cast<brisel_2_9::SubPaneSource*>(m_impl->getActiveSubPane()) : nullptr;
    }
    brisel_2_9::SubPaneAssembly* assemblyView() const
    {
        return m_impl ? dynamic_cast<brisel_2_9::SubPaneAssembly*>(m_impl->getActiveSubPane()) : nullptr;
    }
    brisel_2_9::ModelTabular& model() const { return *view()->getModel(); }
    zindelgrid_61::KrynGrid& grid() const { return *static_cast<zindelgrid_61::KrynGrid*>(view()->getGridControl()); }
    brisel_2_9::ToolBar* toolBar() const { return m_impl ? m_impl->getToolBar() : nullptr; }
    brisel_2_9::sptr_t<brisel_2_9::ConfigurationDataDerived> derived() const
    {
        return m_impl->getConfiguration()->getDataDerived();
    }

    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (int row = -1; grid().GetSelection().GetNextSelectedRow(row);)
            rows.push_back(row);
        return rows;
    }

    // A point (control coordinates) inside the cell of that row and model column, found by hit
    // test, xOffset pixels right of the cell's left edge (the middle for -1); (-1, -1) for none.
    wxPoint pointOf(int row, int modelColumn, double xOffset = -1) const
    {
        const wxSize size = grid().GetWindow()->GetClientSize();
        for (int y = 0; y < size.y; y += 2)
            for (int x = 0; x < size.x; x += 3) {
                const auto hit = grid().HitTest(x, y);
                if (hit.kind == zindelgrid_61::IGridControl::HIT_CELL && hit.row == row && hit.column == modelColumn) {
                    // The scanned height: a row cut by the footer shows only its top part.
                    const double cx = xOffset < 0 ? (hit.rect.left + hit.rect.right) / 2 : hit.rect.left + xOffset;
                    return wxPoint(int(cx), y);
                }
            }
        return wxPoint(-1, -1);
    }

    // Clicks a toolbar tool through the toolbar's own handler.
    void clickTool(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(toolBar());
        toolBar()->ProcessWindowEvent(event);
        // The grid tells of a changed selection from the event loop; the tools follow then.
        settle(30);
    }

    void settle(long ms = 60)
    {
        m_frame->Update();
        pumpFor(ms);
    }

    void onEditor(const wchar_t* file, unsigned row, unsigned third)
    {
        m_editor.push_back(EditorRequest{file ? file : L"", row, third});
    }

    WarningRecorder m_warnings;
    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    std::unique_ptr<tarn_1_18::Result> m_results[2];
    brisel_2_9::sptr_t<brisel_2_9::Manager> m_manager;
    std::unique_ptr<TaskRecorder> m_tasks;
    brisel_2_9::sptr_t<brisel_2_9::Configuration> m_configuration;
    brisel_2_9::sptr_t<brisel_2_9::Pane> m_pane;
    brisel_2_9::sptr_t<brisel_2_9::PaneImpl> m_impl;
    std::vector<EditorRequest> m_editor;
};

} // namespace brisel_test
