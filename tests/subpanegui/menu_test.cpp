// The tabular sub-pane's context menu, its commands and keys, driven through the sub-pane's own
// handlers and the grid's signals; the popup and the clipboard sit behind recording seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <wx/weakref.h>

#include "subpanegui/sub_pane_fixture.h"

using namespace brisel_test;
using brisel_2_9::SubPaneTabular;
using zindelgrid_61::IGridControl;

namespace {

class SubPaneMenu : public SubPaneFixture {
protected:
    void SetUp() override
    {
        SubPaneFixture::SetUp();
        std::vector<olmix2::variant_t> cpu;
        for (int i = 0; i < 40; ++i)
            cpu.emplace_back(double(i % 7) * 0.25);
        fill(cpu);
        m_source = column(L"Source");
        m_cpu = model().getColumnHierarchy().findColumn(L"CPU");
        if (m_cpu < 0)
            m_cpu = 1;
        m_samples = m_cpu + 1;
        m_plain = m_cpu + 2;
    }

    // Right click on the header (row -1) or a cell of the model column: the menu built. The grid
    // is laid out when the toolkit gets to it (later on a busy machine): wait until it shows the
    // cell, so that the click lands on it.
    const std::vector<MenuEntry>& rightClick(int row, int modelColumn)
    {
        wxPoint at(-1, -1);
        EXPECT_TRUE(waitFor([&] { return (at = pointOf(row, modelColumn)) != wxPoint(-1, -1); }))
            << "column " << modelColumn << " not shown";
        const std::size_t before = m_menus.size();
        m_pane->onContextMenu(0, at.x, at.y);
        EXPECT_EQ(m_menus.size(), before + 1);
        static const std::vector<MenuEntry> none;
        return m_menus.size() > before ? m_menus.back() : none;
    }

    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_pane);
        m_pane->ProcessWindowEvent(event);
    }

    int m_source = -1, m_cpu = -1, m_samples = -1, m_plain = -1;
};

std::vector<int> idsOf(const std::vector<MenuEntry>& entries)
{
    std::vector<int> ids;
    for (const MenuEntry& e : entries)
        ids.push_back(e.separator ? -2 : e.id);
    return ids;
}

const MenuEntry* find(const std::vector<MenuEntry>& entries, int id)
{
    for (const MenuEntry& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

} // namespace

TEST_F(SubPaneMenu, TheMenuFitsTheClickedColumn)
{
    ASSERT_EQ(m_source, 0);
    ASSERT_EQ(model().GetMainColumn(), m_source);
    model().selectDoiColumn(m_samples);
    struct Case {
        const char* what;
        int row;
        int column;
        bool formats;  // the show-data-as submenu
        bool hide;     // hide enabled
        bool setAsDoi; // item 6004
        int checked;   // the checked format id, 0 for none
    };
    const Case cases[] = {
        {"own text column, header", -1, m_source, false, false, false, 0},
        {"own text column, cell", 3, m_source, false, false, false, 0},
        {"time column", 3, m_cpu, true, true, true, brisel_2_9::ID_SHOW_DATA_AS_FIRST + 0},
        {"the DOI column", -1, m_samples, true, true, true, brisel_2_9::ID_SHOW_DATA_AS_FIRST + 0},
        {"column without legend", 5, m_plain, true, true, false, brisel_2_9::ID_SHOW_DATA_AS_FIRST + 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MenuEntry> menu = rightClick(c.row, c.column);
        EXPECT_EQ(m_pane->getClickedColumn(), c.column);
        std::vector<int> expected;
        if (c.formats)
            expected.push_back(-1);
        expected.insert(expected.end(), {brisel_2_9::ID_HIDE_COLUMN, brisel_2_9::ID_SHOW_ALL_COLUMNS});
        if (c.setAsDoi)
            expected.push_back(brisel_2_9::ID_SET_COLUMN_AS_DOI);
        expected.insert(expected.end(), {-2, brisel_2_9::ID_COPY_TO_CLIPBOARD, brisel_2_9::ID_SELECT_ALL});
        std::vector<int> ids = idsOf(menu);
        // The submenu item gets an id of the toolkit's own.
        if (c.formats && !menu.empty() && menu.front().hasSubmenu)
            ids.front() = -1;
        EXPECT_EQ(ids, expected);

        const MenuEntry* hide = find(menu, brisel_2_9::ID_HIDE_COLUMN);
        ASSERT_TRUE(hide);
        EXPECT_EQ(hide->enabled, c.hide);
        EXPECT_EQ(hide->label, "Hide Column");
        const MenuEntry* copy = find(menu, brisel_2_9::ID_COPY_TO_CLIPBOARD);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->label, "Copy to Clipboard\tCtrl+C");
        EXPECT_TRUE(copy->bitmap);
        EXPECT_EQ(find(menu, brisel_2_9::ID_SELECT_ALL)->label, "Select All\tCtrl+A");
        if (c.setAsDoi) {
            EXPECT_EQ(find(menu, brisel_2_9::ID_SET_COLUMN_AS_DOI)->label, "Set Column as Data of Interest");
            EXPECT_TRUE(find(menu, brisel_2_9::ID_SET_COLUMN_AS_DOI)->bitmap);
        }
        if (c.formats) {
            ASSERT_TRUE(menu.front().hasSubmenu);
            EXPECT_EQ(menu.front().label, "Show Data As");
            const std::vector<MenuEntry>& formats = menu.front().submenu;
            ASSERT_EQ(formats.size(), 5u);
            for (std::size_t j = 0; j < formats.size(); ++j) {
                EXPECT_EQ(formats[j].id, brisel_2_9::ID_SHOW_DATA_AS_FIRST + int(j));
                EXPECT_TRUE(formats[j].radio);
                EXPECT_EQ(formats[j].checked, formats[j].id == c.checked) << j;
            }
        }
    }
    // The menu pops up on the sub-pane at the click.
    ASSERT_FALSE(m_menuWindows.empty());
    EXPECT_EQ(m_menuWindows.back(), m_pane);
}

TEST_F(SubPaneMenu, TheSubmenuNamesTheFormatsAndChecksTheCurrentOne)
{
    ASSERT_TRUE(model().SetColumnFormat(m_cpu, L"Bar")); // the third of five
    const std::vector<MenuEntry> menu = rightClick(2, m_cpu);
    ASSERT_FALSE(menu.empty());
    std::vector<std::string> labels;
    std::vector<bool> checked;
    for (const MenuEntry& e : menu.front().submenu) {
        labels.push_back(e.label);
        checked.push_back(e.checked);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Time", "Percent", "Bar", "Time and Bar", "Percent and Bar"}));
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(SubPaneMenu, RightClicksOutsideTheColumnsShowNoMenu)
{
    // Below the last row (the empty area or the footer) and outside the control.
    fill(seconds({1, 2}));
    const wxSize size = grid().GetWindow()->GetClientSize();
    const int before = int(m_menus.size());
    m_pane->onContextMenu(0, size.x / 2, size.y - 12);
    m_pane->onContextMenu(0, size.x / 2, size.y / 2);
    m_pane->onContextMenu(0, -5, -5);
    EXPECT_EQ(int(m_menus.size()), before);
}

TEST_F(SubPaneMenu, AFormatCommandChangesTheClickedColumnsFormat)
{
    rightClick(4, m_cpu);
    struct Case {
        int id;
        std::wstring format;
    };
    const Case cases[] = {
        {brisel_2_9::ID_SHOW_DATA_AS_FIRST + 2, L"Bar"},
        {brisel_2_9::ID_SHOW_DATA_AS_FIRST + 4, L"PercentsAndBar"},
        {5999, L"PercentsAndBar"},                                  // index -8: nothing
        {brisel_2_9::ID_SHOW_DATA_AS_FIRST + 5, L"PercentsAndBar"}, // past the list
        {brisel_2_9::ID_SHOW_DATA_AS_FIRST + 0, L"Time"},
    };
    for (const Case& c : cases) {
        command(c.id);
        EXPECT_EQ(model().getColumnFormat(m_cpu), c.format) << c.id;
    }
    EXPECT_EQ(model().GetCellText(3, m_cpu), L"0.750s");
    // The view's own column has no formats.
    rightClick(4, m_source);
    command(brisel_2_9::ID_SHOW_DATA_AS_FIRST + 2);
    EXPECT_EQ(model().getColumnFormat(m_source), L"");
    EXPECT_EQ(model().getColumnFormat(m_cpu), L"Time");
}

TEST_F(SubPaneMenu, HideAndShowAllKeepTheSelectionTheTopAndTheCurrentRow)
{
    m_pane->selectRow(30);
    grid().GetSelection().SelectRow(32, true);
    grid().SetTopRow(12);
    settle();
    const std::vector<int> selected = selectedRows();
    const int top = grid().GetTopRow();
    ASSERT_EQ(selected, (std::vector<int>{30, 32}));

    rightClick(-1, m_samples);
    command(brisel_2_9::ID_HIDE_COLUMN);
    EXPECT_EQ(shownColumns(), (std::vector<int>{m_source, m_cpu, m_plain}));
    EXPECT_EQ(selectedRows(), selected);
    EXPECT_EQ(grid().GetTopRow(), top);
    EXPECT_EQ(grid().GetCurrentRow(), 30);

    // A second hidden column.
    rightClick(-1, m_cpu);
    command(brisel_2_9::ID_HIDE_COLUMN);
    EXPECT_EQ(shownColumns(), (std::vector<int>{m_source, m_plain}));

    command(brisel_2_9::ID_SHOW_ALL_COLUMNS);
    EXPECT_EQ(shownColumns(), (std::vector<int>{m_source, m_cpu, m_samples, m_plain}));
    EXPECT_EQ(selectedRows(), selected);
    EXPECT_EQ(grid().GetTopRow(), top);
    EXPECT_EQ(grid().GetCurrentRow(), 30);
}

TEST_F(SubPaneMenu, SetAsDoiMovesTheDoiAndReportsItsDescriptor)
{
    rightClick(2, m_samples);
    m_changedCount = 0;
    command(brisel_2_9::ID_SET_COLUMN_AS_DOI);
    EXPECT_EQ(model().getDoiColumn(), m_samples);
    EXPECT_EQ(m_changedCount, 1);
    ASSERT_EQ(m_dois.size(), 1u);
    EXPECT_EQ(m_dois[0], model().getDoi());
    // The hotspot tools now follow the new column: its largest value is in the last row.
    m_pane->goToLargestHotspot();
    EXPECT_EQ(grid().GetCurrentRow(), 39);
}

TEST_F(SubPaneMenu, CopyTakesTheSelectedRowsOfTheVisibleColumns)
{
    m_pane->selectRow(2);
    grid().GetSelection().SelectRow(4, true);
    rightClick(2, m_cpu);
    command(brisel_2_9::ID_HIDE_COLUMN);
    command(brisel_2_9::ID_COPY_TO_CLIPBOARD);
    ASSERT_EQ(m_clipboard.size(), 1u);
    EXPECT_EQ(m_clipboard[0], L"line 3\t3\t3\nline 5\t5\t5\n");

    // Without a selection nothing reaches the clipboard.
    grid().GetSelection().ClearSelection();
    command(brisel_2_9::ID_COPY_TO_CLIPBOARD);
    EXPECT_EQ(m_clipboard.size(), 1u);
}

TEST_F(SubPaneMenu, SelectAllSelectsTheRowWindowOnly)
{
    m_pane->setRowWindow(10, 10);
    m_pane->selectRow(3);
    command(brisel_2_9::ID_SELECT_ALL);
    std::vector<int> window;
    for (int row = 10; row < 20; ++row)
        window.push_back(row);
    EXPECT_EQ(selectedRows(), window);
}

TEST_F(SubPaneMenu, SelectAllOnAnEmptyModelChangesNothing)
{
    fill({});
    EXPECT_EQ(model().getRowWindowCount(), 0);
    m_pane->selectAll(); // no rows, no range
    EXPECT_TRUE(selectedRows().empty());
}

TEST_F(SubPaneMenu, CtrlCAndCtrlAArriveThroughTheKeySignal)
{
    m_pane->setRowWindow(5, 3);
    IGridControl& control = grid();
    control.m_keyPressed.emit(0, IGridControl::MOD_CTRL, 'A');
    EXPECT_EQ(selectedRows(), (std::vector<int>{5, 6, 7}));
    control.m_keyPressed.emit(0, IGridControl::MOD_CTRL | IGridControl::MOD_SHIFT, 'C');
    ASSERT_EQ(m_clipboard.size(), 1u);
    EXPECT_EQ(std::count(m_clipboard[0].begin(), m_clipboard[0].end(), L'\n'), 3);

    // Without Ctrl, or another letter: nothing.
    m_pane->selectRow(1);
    control.m_keyPressed.emit(0, IGridControl::MOD_SHIFT, 'A');
    control.m_keyPressed.emit(0, 0, 'C');
    control.m_keyPressed.emit(0, IGridControl::MOD_CTRL, 'X');
    EXPECT_EQ(selectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(m_clipboard.size(), 1u);

    // A real key event on the grid window takes the same way.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'a';
    key.SetControlDown(true);
    key.SetEventObject(grid().GetGridWindow());
    grid().GetGridWindow()->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(selectedRows(), (std::vector<int>{5, 6, 7}));
}

TEST_F(SubPaneMenu, ARightClickOnTheGridRunsTheChosenCommand)
{
    m_menuAnswer = brisel_2_9::ID_HIDE_COLUMN;
    // A right button press in the grid window, as the toolkit delivers it.
    wxWindow& window = *grid().GetGridWindow();
    const wxPoint control = pointOf(3, m_samples);
    const wxPoint local = window.ScreenToClient(grid().GetWindow()->ClientToScreen(control));
    wxMouseEvent press(wxEVT_RIGHT_DOWN);
    press.SetPosition(local);
    press.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(m_menuPoints.back(), control);
    EXPECT_EQ(shownColumns(), (std::vector<int>{m_source, m_cpu, m_plain}));
}

namespace {

// What a concrete sub-pane does with the menu: an item of its own first, its own command handler.
class ExtendedSubPane : public TestSubPane {
public:
    using TestSubPane::TestSubPane;
    void addExtraMenuItems(wxMenu& menu) override
    {
        menu.Append(brisel_2_9::ID_GO_TO_EDITOR, "editor");
        menu.AppendSeparator();
    }
    void onMenuCommand(wxCommandEvent& event) override
    {
        m_commands.push_back(event.GetId());
        if (event.GetId() != brisel_2_9::ID_GO_TO_EDITOR)
            SubPaneTabular::onMenuCommand(event);
    }
    std::vector<int> m_commands;
};

} // namespace

TEST_F(SubPaneMenu, AConcreteSubPanesItemsComeFirstAndItsHandlerRuns)
{
    replacePane(nullptr);
    auto* extended = new ExtendedSubPane(m_frame);
    extended->m_model.m_addTextColumn = true;
    extended->setModelContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    extended->m_model.setColumnHierarchy(standardColumns());
    extended->m_model.m_rows = 3;
    extended->attachModel();
    extended->updateGrid(true);
    m_frame->SendSizeEvent();
    settle();

    m_menuAnswer = brisel_2_9::ID_GO_TO_EDITOR;
    extended->onContextMenu(0, 5, extended->getGridControl()->GetHeaderHeight() + 3);
    ASSERT_EQ(m_menus.size(), 1u);
    const std::vector<int> ids = idsOf(m_menus.back());
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids[0], brisel_2_9::ID_GO_TO_EDITOR);
    EXPECT_EQ(ids[1], -2);
    EXPECT_EQ(ids[2], brisel_2_9::ID_HIDE_COLUMN); // the own text column: no formats
    EXPECT_EQ(extended->m_commands, (std::vector<int>{brisel_2_9::ID_GO_TO_EDITOR}));
    extended->Destroy();
}

TEST_F(SubPaneMenu, AReceiverMayDestroyTheSubPaneWhileItEmits)
{
    // A receiver of m_changed (the pane refreshing its toolbar, say) could end the view; nothing
    // may touch the sub-pane afterwards.
    struct Destroyer : olmix2::subscriber_base_t {
        SubPaneTabular* pane = nullptr;
        void onChanged()
        {
            if (SubPaneTabular* doomed = std::exchange(pane, nullptr))
                doomed->Destroy();
        }
    };
    struct Emission {
        const char* what;
        std::function<void(TestSubPane&)> run;
    };
    const Emission emissions[] = {
        {"set as DOI", [](TestSubPane& pane) { pane.setColumnAsDoi(); }},
        {"setDoi", [](TestSubPane& pane) { pane.setDoi(vantri_1_4::DoiDescriptor()); }},
        {"selection changed", [](TestSubPane& pane) { pane.onSelectionChanged(0); }},
    };
    for (const Emission& e : emissions) {
        SCOPED_TRACE(e.what);
        if (!m_pane) {
            replacePane(new TestSubPane(m_frame));
            fill(seconds({1, 2, 3}));
        }
        rightClick(-1, m_samples);
        Destroyer destroyer;
        destroyer.pane = m_pane;
        m_pane->m_changed.connect(&destroyer, &Destroyer::onChanged);
        wxWeakRef<wxWindow> alive(m_pane);
        e.run(*m_pane);
        EXPECT_FALSE(alive);
        m_pane = nullptr;
    }
    EXPECT_TRUE(m_dois.empty()); // the view was gone before its DOI signal
}
