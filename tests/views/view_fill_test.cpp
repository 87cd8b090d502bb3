// The source and assembly views as a load leaves them and as updates change them, on the bundled
// sample results with the real configuration, layouts and provider, in a pane on screen.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <thread>

#include "configuration/conf_update_action.h"
#include "core/messages.h"
#include "core/variant_utils.h"
#include "layout/layout_quintor.h"
#include "layout/layout_quintor_assembly.h"
#include "model/model_assembly.h"
#include "model/model_source.h"
#include "model/value_order.h"
#include "views/view_fixture.h"

using namespace brisel_2_9;
using namespace brisel_test;

namespace {

class ViewFill : public ViewFixture {
protected:
    // The row of the window with the greatest counting value of the column, the first of equals.
    int hottestInWindow(int column) const
    {
        int best = -1;
        olmix2::variant_t bestValue;
        const int first = model().getRowWindowFirst();
        for (int row = first; row < first + model().getRowWindowCount(); ++row) {
            const olmix2::variant_t value = model().getCellValue(row, column);
            if (isNonZero(value) && (best < 0 || valueGreater(value, bestValue))) {
                best = row;
                bestValue = value;
            }
        }
        return best;
    }

    // A metric column with a header of its own on screen that can become the data of interest
    // and is not it now; -1 when there is none.
    int otherMetricColumn() const
    {
        const wxSize size = grid().GetWindow()->GetClientSize();
        for (int y = 0; y < size.y; y += 2)
            for (int x = 0; x < size.x; x += 3) {
                const auto hit = grid().HitTest(x, y);
                const int c = hit.column;
                if (hit.kind == zindelgrid_61::IGridControl::HIT_HEADER && c >= 0 && !model().isNonMetricColumn(c) &&
                    c != model().getDoiColumn() && !(model().getColumnKind(c) & vantri_1_4::Column::KIND_NO_LEGEND))
                    return c;
            }
        return -1;
    }

    // Starts an update with an action that changes nothing and runs its steps, calling between
    // the service step and the GUI step what the test wants to change in the copy it works on.
    void update(bool columnLayoutChanged, const std::function<void(ConfigurationDataDerived&)>& between = nullptr)
    {
        const std::size_t before = m_tasks->m_published.size();
        m_impl->applyConfUpdateAction(sptr_t<ConfUpdateAction>(new ConfUpdateAction), columnLayoutChanged);
        ASSERT_EQ(m_tasks->m_published.size(), before + 1);
        const sptr_t<vantri_1_4::IServiceTask> task = m_tasks->m_published.back().task;
        m_tasks->m_next = m_tasks->m_published.size();
        task->preStartInGUIThread();
        std::thread service([&] { task->doTaskInServiceThread(); });
        service.join();
        if (between)
            between(*derived());
        task->postStopInGUIThread();
        settle();
    }

    // Lets go of every task already run, and of the fixture's configuration: from now on only the
    // pane holds the configuration it shows.
    void forgetTheLoad()
    {
        m_tasks->m_published.clear();
        m_tasks->m_next = 0;
        m_configuration.reset();
    }

    // Right-clicks the header of the model column and answers the menu with that command.
    void menuCommandOnHeader(int column, int command)
    {
        const auto previous =
            SubPaneTabular::setMenuPresenter([command](wxWindow&, wxMenu&, int, int) { return command; });
        const wxSize size = grid().GetWindow()->GetClientSize();
        bool done = false;
        for (int y = 0; y < size.y && !done; y += 2)
            for (int x = 0; x < size.x && !done; x += 3) {
                const auto hit = grid().HitTest(x, y);
                if (hit.kind == zindelgrid_61::IGridControl::HIT_HEADER && hit.column == column) {
                    view()->onContextMenu(0, x, y);
                    done = true;
                }
            }
        SubPaneTabular::setMenuPresenter(previous);
        EXPECT_TRUE(done) << "no header of column " << column << " on screen";
    }
};

} // namespace

TEST_F(ViewFill, TheSourceViewShowsTheFunctionWithItsHottestLineSelected)
{
    ASSERT_TRUE(load(false));
    ASSERT_EQ(m_pane->getState(), PANE_STATE_READY) << std::wstring(m_configuration->getLastError());
    SubPaneSource* source = sourceView();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsShownOnScreen());
    EXPECT_EQ(m_impl->getSubPanes().size(), 1u);
    EXPECT_EQ(source->getSourceFile(), derived()->layout->fileName);
    EXPECT_NE(source->getSourceFile().find(L"main.cpp"), std::wstring::npos) << source->getSourceFile();
    EXPECT_TRUE(toolBar()->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));

    // The rows are the file's lines, the window the function's lines.
    const auto& lines = static_cast<const ModelSource&>(model());
    ASSERT_GT(lines.getDataRowCount(), 20);
    EXPECT_EQ(lines.getLineNumber(0), 1u);
    EXPECT_GT(model().getRowWindowCount(), 0);
    EXPECT_LT(model().getRowWindowCount(), model().getDataRowCount());
    // The window starts at the function's first line (its opening brace follows the name).
    const int first = model().getRowWindowFirst();
    EXPECT_NE((lines.getLineText(first - 1) + lines.getLineText(first)).find(L"multiplyRows"), std::wstring::npos);

    // A function target: the hottest row of the window is selected, in view, and unmarked.
    ASSERT_GE(model().getDoiColumn(), 0);
    const int hottest = hottestInWindow(model().getDoiColumn());
    ASSERT_GE(hottest, 0);
    EXPECT_EQ(selectedRows(), std::vector<int>{hottest});
    EXPECT_EQ(view()->getCurrentRow(), hottest);
    EXPECT_TRUE(grid().RowIsVisible(hottest));
    EXPECT_EQ(model().getTargetRow(), -1);
    EXPECT_EQ(model().GetStorageParser(), &derived()->parser);
    EXPECT_EQ(m_warnings.count(), 0);
}

TEST_F(ViewFill, TheAssemblyViewShowsEveryInstructionAndSeparatesTheCodeRanges)
{
    ASSERT_TRUE(load(true));
    ASSERT_EQ(m_pane->getState(), PANE_STATE_READY);
    SubPaneAssembly* assembly = assemblyView();
    ASSERT_NE(assembly, nullptr);
    EXPECT_TRUE(assembly->IsShownOnScreen());
    EXPECT_FALSE(toolBar()->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));
    const ModelAssembly& rows = assembly->getAssemblyModel();
    ASSERT_GT(rows.getDataRowCount(), 10);
    EXPECT_FALSE(rows.getCodeRanges().empty());
    EXPECT_EQ(model().getRowWindowFirst(), 0);
    EXPECT_EQ(model().getRowWindowCount(), model().getDataRowCount());
    const int hottest = hottestInWindow(model().getDoiColumn());
    ASSERT_GE(hottest, 0);
    EXPECT_EQ(selectedRows(), std::vector<int>{hottest});
    EXPECT_TRUE(grid().RowIsVisible(hottest));
}

TEST_F(ViewFill, AnAddressTargetIsSelectedAndMarked)
{
    // The first instruction of the hottest row's code, as an address target of the assembly view.
    ASSERT_TRUE(load(true));
    ASSERT_NE(assemblyView(), nullptr);
    const ModelAssembly& rows = assemblyView()->getAssemblyModel();
    int instruction = -1;
    for (int row = 1; row < rows.getDataRowCount() && instruction < 0; ++row)
        if (!rows.isLabelRow(row) && !rows.isCodeRangeRow(row) && rows.getRowInstructionSize(row) > 1)
            instruction = row;
    ASSERT_GE(instruction, 0);
    const std::uint64_t inside = rows.getRowAddress(instruction) + 1; // not its first byte
    const std::wstring binary = derived()->layout->fileName;
    closePane();
    m_configuration.reset();
    m_tasks.reset();
    m_manager.reset();
    m_results[0].reset();

    wchar_t address[32];
    std::swprintf(address, 32, L":0x%llx", static_cast<unsigned long long>(inside));
    const std::wstring callsite = L"address:" + std::filesystem::path(binary).filename().wstring() + address;
    ASSERT_TRUE(load(true, false, callsite));
    ASSERT_EQ(m_pane->getState(), PANE_STATE_READY) << std::wstring(m_configuration->getLastError());
    ASSERT_NE(assemblyView(), nullptr);
    const int row = assemblyView()->findRowByAddress(inside, true);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(assemblyView()->getAssemblyModel().isLabelRow(row));
    EXPECT_EQ(selectedRows(), std::vector<int>{row});
    EXPECT_EQ(model().getTargetRow(), row);
    EXPECT_EQ(derived()->layout->fileName, binary);
}

TEST_F(ViewFill, TheDifferenceViewShowsTheColumnsOfBothResults)
{
    ASSERT_TRUE(load(false, true));
    ASSERT_EQ(m_pane->getState(), PANE_STATE_READY) << std::wstring(m_configuration->getLastError());
    ASSERT_NE(sourceView(), nullptr);
    bool first = false, second = false;
    for (int c = 0; c < model().getColumnHierarchy().getColumnCount(); ++c) {
        first = first || (model().getColumnKind(c) & vantri_1_4::Column::KIND_FIRST_RESULT);
        second = second || (model().getColumnKind(c) & vantri_1_4::Column::KIND_SECOND_RESULT);
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(selectedRows().size(), 1u);
}

TEST_F(ViewFill, APaneWithoutWindowsSaysWhyItShowsNoView)
{
    // The pane of a host that gave it no parent window: the data load, the view cannot be made.
    wxPanel* panel = m_panel;
    m_panel = nullptr;
    ASSERT_TRUE(load(false));
    m_panel = panel;
    EXPECT_EQ(m_pane->getState(), PANE_STATE_MESSAGE);
    EXPECT_EQ(m_impl->getActiveSubPane(), nullptr);
    EXPECT_EQ(derived()->layout->getLastError(), getMessage(L"layoutNoContentPanelError"));
    EXPECT_NE(getMessage(L"layoutNoContentPanelError"), L"layoutNoContentPanelError");
}

TEST_F(ViewFill, AnUpdateThatKeepsTheColumnsKeepsRowsSelectionAndWindowWhileTheValuesFollow)
{
    ASSERT_TRUE(load(false));
    ASSERT_NE(sourceView(), nullptr);
    const int rows = model().getDataRowCount();
    const int windowFirst = model().getRowWindowFirst(), windowCount = model().getRowWindowCount();
    const int doi = model().getDoiColumn();
    const int hottest = hottestInWindow(doi);
    ASSERT_GE(hottest, 0);
    view()->goToLargestHotspot();
    ASSERT_EQ(view()->getCurrentRow(), hottest);
    const olmix2::variant_t greatest = model().getColumnHierarchy().get(doi)->m_greatest;
    ASSERT_TRUE(isNonZero(greatest));

    // Same data again: everything as it was, the footer total of the selection too.
    update(false);
    EXPECT_EQ(sourceView(), view());
    EXPECT_EQ(model().getDataRowCount(), rows);
    EXPECT_EQ(selectedRows(), std::vector<int>{hottest});
    EXPECT_EQ(model().getLargestHotspot(), hottest);
    EXPECT_EQ(model().GetStorageParser(), &derived()->parser);

    // The copy's metric query found nothing this time: the values, hotspots, extremes and the
    // selection's totals follow; rows, selection and window stay.
    update(false, [](ConfigurationDataDerived& data) { data.layout->recordSet = nullptr; });
    EXPECT_EQ(model().getDataRowCount(), rows);
    EXPECT_EQ(model().getRowWindowFirst(), windowFirst);
    EXPECT_EQ(model().getRowWindowCount(), windowCount);
    EXPECT_EQ(selectedRows(), std::vector<int>{hottest});
    EXPECT_EQ(view()->getCurrentRow(), hottest);
    EXPECT_EQ(model().GetCellText(hottest, doi), L"");
    EXPECT_EQ(model().getLargestHotspot(), -1);
    EXPECT_FALSE(view()->canGoToNextHotspot());
    EXPECT_FALSE(toolBar()->GetToolEnabled(TOOL_LARGEST_HOTSPOT));
    EXPECT_FALSE(isNonZero(model().getColumnHierarchy().get(doi)->m_greatest));
    EXPECT_FALSE(isNonZero(model().getColumnHierarchy().get(doi)->m_selectionTotal));

    // And back: the values and the hotspots return.
    update(false);
    EXPECT_EQ(model().getLargestHotspot(), hottest);
    EXPECT_TRUE(toolBar()->GetToolEnabled(TOOL_NEXT_HOTSPOT) || !view()->canGoToNextHotspot());
    EXPECT_EQ(model().getColumnHierarchy().get(doi)->m_greatest, greatest);
}

TEST_F(ViewFill, AnUpdateWithANewColumnSetRestoresTheSelectionAndFindsTheDataOfInterestAgain)
{
    ASSERT_TRUE(load(true));
    ASSERT_NE(assemblyView(), nullptr);
    // The data of interest on the last top-level metric; the new set lacks the first one, so the
    // column moves.
    std::vector<int> metrics;
    for (int c : model().getColumnHierarchy().getTopLevelColumns())
        if (!model().isNonMetricColumn(c))
            metrics.push_back(c);
    ASSERT_GE(metrics.size(), 2u);
    menuCommandOnHeader(metrics.back(), ID_SET_COLUMN_AS_DOI);
    ASSERT_EQ(model().getDoiColumn(), metrics.back());
    const std::wstring doiName = model().getColumnHierarchy().getPlainInternalName(metrics.back());
    const std::wstring dropped = model().getColumnHierarchy().getPlainInternalName(metrics.front());
    const DoiDescriptor descriptor = model().getDoi();
    ASSERT_TRUE(descriptor.m_bValid);
    view()->goToLargestHotspot();
    const int current = view()->getCurrentRow();
    ASSERT_GE(current, 0);
    grid().GetSelection().SelectRow(current + 1, true);
    const std::vector<int> selection = selectedRows();
    ASSERT_EQ(selection.size(), 2u);

    update(true, [&](ConfigurationDataDerived& data) {
        ASSERT_TRUE(data.columns.removeColumn(data.columns.findColumn(dropped)));
        data.columns.prepareIndices(false);
    });
    ASSERT_NE(assemblyView(), nullptr);
    const int moved = model().getColumnHierarchy().findColumn(doiName);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(model().getColumnHierarchy().findColumn(dropped), -1);
    EXPECT_EQ(model().getDoiColumn(), moved);
    EXPECT_EQ(model().getDoi(), descriptor);
    EXPECT_EQ(model().getLargestHotspot(), hottestInWindow(moved));
    EXPECT_EQ(selectedRows(), selection);
    EXPECT_EQ(view()->getCurrentRow(), current);
    EXPECT_TRUE(isNonZero(model().getColumnHierarchy().get(moved)->m_selectionTotal) ||
                !isNonZero(model().getCellValue(current, moved)));
}

TEST_F(ViewFill, SetAsDataOfInterestAfterAnUpdateReadsTheParserOfTheConfigurationShown)
{
    // After the update only the copy is held: the configuration that was loaded, and its data, go
    // unless something still points into them.
    ASSERT_TRUE(load(false));
    ASSERT_NE(sourceView(), nullptr);
    forgetTheLoad();
    update(false);
    EXPECT_EQ(model().GetStorageParser(), &derived()->parser);
    const int other = otherMetricColumn();
    ASSERT_GE(other, 0);
    std::vector<DoiDescriptor> announced;
    struct Listener : olmix2::subscriber_base_t {
        std::vector<DoiDescriptor>* out;
        void onDoi(DoiDescriptor doi) { out->push_back(doi); }
    } listener;
    listener.out = &announced;
    m_impl->m_doiChanged.connect(&listener, &Listener::onDoi);
    menuCommandOnHeader(other, ID_SET_COLUMN_AS_DOI);
    EXPECT_EQ(model().getDoiColumn(), other);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_TRUE(announced.front().m_bValid);

    // A second update drops the first copy in turn.
    update(false);
    menuCommandOnHeader(otherMetricColumn(), ID_SET_COLUMN_AS_DOI);
    EXPECT_EQ(announced.size(), 2u);
}

TEST_F(ViewFill, AnUpdateWithoutAViewOfItsKindAnswersFalseAndChangesNothing)
{
    ASSERT_TRUE(load(false));
    SubPaneSource* source = sourceView();
    ASSERT_NE(source, nullptr);
    const int current = source->getCurrentRow();
    auto* quintor = static_cast<ConfigurationQuintor*>(m_impl->getConfiguration().get());

    // An assembly layout of the same configuration finds a source view: not its kind.
    const sptr_t<LayoutQuintor> assembly(new LayoutQuintorAssembly(*quintor));
    EXPECT_FALSE(assembly->updatePaneGUI(m_impl, true));
    EXPECT_FALSE(assembly->updatePaneGUI(m_impl, false));
    EXPECT_EQ(assembly->getLastError(), getMessage(L"layoutNoRowViewError"));

    // No active sub-pane at all.
    m_impl->setActiveSubPane(nullptr);
    EXPECT_FALSE(derived()->layout->updatePaneGUI(m_impl, true));
    m_impl->setActiveSubPane(source);
    EXPECT_EQ(source->getCurrentRow(), current);
    EXPECT_TRUE(derived()->layout->updatePaneGUI(m_impl, true));
}
