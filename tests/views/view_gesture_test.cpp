// What the user does in a shown view: the editor requests of the source view (double click,
// Enter, the context menu's first item, the toolbar's editor tool), the assembly view's jump
// links and address formats, and the hotspot tools.
#include <gtest/gtest.h>

#include <cmath>

#include <wx/menu.h>

#include "model/model_assembly.h"
#include "views/view_fixture.h"
#include "zindel/sys_window.h"

using namespace brisel_2_9;
using namespace brisel_test;
using zindelgrid_61::IGridControl;

namespace {

class ViewGesture : public ViewFixture {
protected:
    // Shows the context menu at the point and answers it with the command; the menu is kept.
    void contextMenuAt(const wxPoint& point, int command)
    {
        const auto previous = SubPaneTabular::setMenuPresenter([this, command](wxWindow&, wxMenu& menu, int, int) {
            m_menu.clear();
            for (const wxMenuItem* item : menu.GetMenuItems())
                m_menu.push_back({item->GetId(), item->IsSeparator(), item->GetSubMenu()});
            return command;
        });
        view()->onContextMenu(0, point.x, point.y);
        SubPaneTabular::setMenuPresenter(previous);
    }

    struct Item {
        int id;
        bool separator;
        const wxMenu* submenu;
    };
    std::vector<Item> m_menu;
};

} // namespace

TEST_F(ViewGesture, EveryEditorGestureOfTheSourceViewReachesTheHostOnce)
{
    ASSERT_TRUE(load(false));
    SubPaneSource* source = sourceView();
    ASSERT_NE(source, nullptr);
    const std::wstring file = source->getSourceFile();
    const int current = source->getCurrentRow();
    ASSERT_GT(current, 0);
    const int main = model().GetMainColumn();

    // A double click on a cell asks for its row; on the header, nothing.
    const int other = current + 1;
    const wxPoint cell = pointOf(other, main);
    ASSERT_NE(cell.x, -1);
    grid().m_mouseDoubleClick.emit(0, cell.x, cell.y, 0u, int(IGridControl::BUTTON_LEFT));
    grid().m_mouseDoubleClick.emit(0, cell.x, 2, 0u, int(IGridControl::BUTTON_LEFT));
    ASSERT_EQ(m_editor.size(), 1u);
    EXPECT_EQ(m_editor[0].file, file);
    EXPECT_EQ(m_editor[0].row, unsigned(other));
    EXPECT_EQ(m_editor[0].third, 0u);

    // Enter, with or without modifiers, asks for the current row.
    m_editor.clear();
    grid().m_keyPressed.emit(0, 0u, 13);
    grid().m_keyPressed.emit(0, unsigned(IGridControl::MOD_CTRL), 13);
    grid().m_keyPressed.emit(0, 0u, 'X');
    ASSERT_EQ(m_editor.size(), 2u);
    EXPECT_EQ(m_editor[0].row, unsigned(current));
    EXPECT_EQ(m_editor[1].row, unsigned(current));

    // The context menu starts with the editor item and a separator; choosing it asks for the
    // current row.
    m_editor.clear();
    contextMenuAt(pointOf(current, main), ID_GO_TO_EDITOR);
    ASSERT_GE(m_menu.size(), 3u);
    EXPECT_EQ(m_menu[0].id, ID_GO_TO_EDITOR);
    EXPECT_TRUE(m_menu[1].separator);
    ASSERT_EQ(m_editor.size(), 1u);
    EXPECT_EQ(m_editor[0].row, unsigned(current));

    // The toolbar's tool: the current row, and row 0 without one.
    m_editor.clear();
    ASSERT_TRUE(toolBar()->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));
    clickTool(TOOL_OPEN_SOURCE_EDITOR);
    grid().SetCurrentRow(-1);
    clickTool(TOOL_OPEN_SOURCE_EDITOR);
    ASSERT_EQ(m_editor.size(), 2u);
    EXPECT_EQ(m_editor[0].row, unsigned(current));
    EXPECT_EQ(m_editor[1].row, 0u);
    EXPECT_EQ(m_editor[1].file, file);
}

TEST_F(ViewGesture, TheAssemblyViewAsksForNoEditor)
{
    ASSERT_TRUE(load(true));
    ASSERT_NE(assemblyView(), nullptr);
    EXPECT_FALSE(toolBar()->GetToolEnabled(TOOL_OPEN_SOURCE_EDITOR));
    clickTool(TOOL_OPEN_SOURCE_EDITOR);
    grid().m_keyPressed.emit(0, 0u, 13);
    const wxPoint cell = pointOf(assemblyView()->getCurrentRow(), model().GetMainColumn());
    grid().m_mouseDoubleClick.emit(0, cell.x, cell.y, 0u, int(IGridControl::BUTTON_LEFT));
    EXPECT_TRUE(m_editor.empty());
}

TEST_F(ViewGesture, AJumpLinkShowsTheHandAndAClickSelectsItsTarget)
{
    ASSERT_TRUE(load(true));
    SubPaneAssembly* assembly = assemblyView();
    ASSERT_NE(assembly, nullptr);
    ModelAssembly& rows = assembly->getAssemblyModel();
    const int main = rows.GetMainColumn();
    zindel_61::IPainter& painter = zindel_61::CreateWrapperForWx(assembly->getGridHostWindow())->GetPainter();

    // A link whose text lies inside its cell, shown on screen.
    int linkRow = -1;
    ulmo::rectangle<double> link;
    wxPoint middle;
    for (int row = 0; row < rows.getDataRowCount() && linkRow < 0; ++row) {
        if (!rows.hasJumpLink(row))
            continue;
        assembly->selectRowInView(row, true);
        settle(20);
        middle = pointOf(row, main);
        if (middle.x < 0)
            continue;
        link = rows.getJumpLinkExtent(painter, row);
        const auto hit = grid().HitTest(middle.x, middle.y);
        if (hit.rect.left + link.right + 2 < hit.rect.right && link.left >= 2)
            linkRow = row;
    }
    ASSERT_GE(linkRow, 0) << "no jump link in the view";
    const auto cell = grid().HitTest(middle.x, middle.y);
    const int y = middle.y;
    const int onLink = int(std::ceil(cell.rect.left + link.left)) + 1;
    const int target = assembly->findJumpTargetAt(onLink, y);
    ASSERT_GE(target, 0);
    const std::uint64_t address = rows.getRowJumpTarget(linkRow);
    EXPECT_LE(rows.getRowAddress(target), address);
    EXPECT_LT(address, rows.getRowAddress(target) + rows.getRowInstructionSize(target));
    for (int row = 0; row < target; ++row) // the first row that holds it, labels included
        EXPECT_FALSE(rows.getRowAddress(row) <= address &&
                     address < rows.getRowAddress(row) + rows.getRowInstructionSize(row));

    // Left of the text, and at its right end, is no link.
    EXPECT_EQ(assembly->findJumpTargetAt(int(std::floor(cell.rect.left + link.left)) - 1, y), -1);
    EXPECT_EQ(assembly->findJumpTargetAt(int(std::ceil(cell.rect.left + link.right)), y), -1);

    // The pointer: the hand on the link, the arrow on a plain cell, unchanged off the cells.
    grid().m_mouseMove.emit(0, onLink, y, 0u, 0);
    EXPECT_EQ(grid().GetCursor(), IGridControl::CURSOR_HAND);
    const wxPoint address0 = pointOf(linkRow, rows.getAddressColumn());
    grid().m_mouseMove.emit(0, address0.x, address0.y, 0u, 0);
    EXPECT_EQ(grid().GetCursor(), IGridControl::CURSOR_ARROW);
    grid().m_mouseMove.emit(0, onLink, y, 0u, 0);
    grid().m_mouseMove.emit(0, onLink, 2, 0u, 0); // the header
    EXPECT_EQ(grid().GetCursor(), IGridControl::CURSOR_HAND);

    // A right click does nothing; a left click selects the target's row.
    grid().m_mouseButton.emit(0, onLink, y, 0u, int(IGridControl::BUTTON_RIGHT));
    EXPECT_EQ(selectedRows(), std::vector<int>{linkRow});
    grid().m_mouseButton.emit(0, onLink, y, 0u, int(IGridControl::BUTTON_LEFT));
    EXPECT_EQ(selectedRows(), std::vector<int>{target});
    EXPECT_EQ(assembly->getCurrentRow(), target);
}

TEST_F(ViewGesture, TheAddressColumnOffersTheAddressFormats)
{
    ASSERT_TRUE(load(true));
    SubPaneAssembly* assembly = assemblyView();
    ASSERT_NE(assembly, nullptr);
    ModelAssembly& rows = assembly->getAssemblyModel();
    const int row = assembly->getCurrentRow();
    const std::wstring hex = rows.GetCellText(row, rows.getAddressColumn());
    EXPECT_NE(hex.find(L"0x"), std::wstring::npos) << hex;

    contextMenuAt(pointOf(row, rows.getAddressColumn()), ID_SHOW_DATA_AS_FIRST + 1);
    ASSERT_FALSE(m_menu.empty());
    EXPECT_EQ(rows.getAddressMode(), ModelAssembly::decimalAddress);
    EXPECT_EQ(rows.GetCellText(row, rows.getAddressColumn()), std::to_wstring(rows.getRowAddress(row)));

    // The submenu itself: two radio items, the current mode checked.
    std::unique_ptr<wxMenu> formats(assembly->createShowDataAsMenu(rows.getAddressColumn(), ID_SHOW_DATA_AS_FIRST));
    ASSERT_TRUE(formats);
    ASSERT_EQ(formats->GetMenuItemCount(), 2u);
    EXPECT_TRUE(formats->FindItemByPosition(0)->IsRadio());
    EXPECT_FALSE(formats->IsChecked(ID_SHOW_DATA_AS_FIRST));
    EXPECT_TRUE(formats->IsChecked(ID_SHOW_DATA_AS_FIRST + 1));
    EXPECT_EQ(formats->GetLabel(ID_SHOW_DATA_AS_FIRST), wxString(ModelAssembly::getAddressModeMenuText(0)));

    // An index past the modes changes nothing; hexadecimal comes back.
    contextMenuAt(pointOf(row, rows.getAddressColumn()), ID_SHOW_DATA_AS_FIRST + 2);
    EXPECT_EQ(rows.getAddressMode(), ModelAssembly::decimalAddress);
    contextMenuAt(pointOf(row, rows.getAddressColumn()), ID_SHOW_DATA_AS_FIRST);
    EXPECT_EQ(rows.GetCellText(row, rows.getAddressColumn()), hex);
}

TEST_F(ViewGesture, LabelRowsArePassedOverOnlyWhenAsked)
{
    ASSERT_TRUE(load(true));
    SubPaneAssembly* assembly = assemblyView();
    ASSERT_NE(assembly, nullptr);
    const ModelAssembly& rows = assembly->getAssemblyModel();
    int label = -1;
    for (int row = 0; row < rows.getDataRowCount() && label < 0; ++row)
        if (rows.isLabelRow(row) && rows.getRowInstructionSize(row) > 0)
            label = row;
    ASSERT_GE(label, 0) << "no label row";
    const std::uint64_t address = rows.getRowAddress(label);
    const int plain = assembly->findRowByAddress(address, true);
    ASSERT_GE(plain, 0);
    EXPECT_FALSE(rows.isLabelRow(plain));
    EXPECT_NE(plain, label);
    EXPECT_LE(assembly->findRowByAddress(address, false), label);
    EXPECT_EQ(assembly->findRowByAddress(~std::uint64_t(0), false), -1);
}

TEST_F(ViewGesture, TheHotspotToolsWalkTheDataOfInterest)
{
    ASSERT_TRUE(load(false));
    ASSERT_NE(sourceView(), nullptr);
    const int largest = model().getLargestHotspot();
    ASSERT_EQ(view()->getCurrentRow(), largest);
    EXPECT_FALSE(toolBar()->GetToolEnabled(TOOL_LARGEST_HOTSPOT));
    const int next = model().findNextHotspot(largest);
    ASSERT_GE(next, 0) << "the sample function has one hot line only";
    ASSERT_TRUE(toolBar()->GetToolEnabled(TOOL_NEXT_HOTSPOT));
    clickTool(TOOL_NEXT_HOTSPOT);
    EXPECT_EQ(view()->getCurrentRow(), next);
    EXPECT_TRUE(toolBar()->GetToolEnabled(TOOL_PREVIOUS_HOTSPOT));
    clickTool(TOOL_PREVIOUS_HOTSPOT);
    EXPECT_EQ(view()->getCurrentRow(), largest);
    clickTool(TOOL_SMALLEST_HOTSPOT);
    EXPECT_EQ(view()->getCurrentRow(), model().getSmallestHotspot());
    EXPECT_FALSE(toolBar()->GetToolEnabled(TOOL_NEXT_HOTSPOT));
}
