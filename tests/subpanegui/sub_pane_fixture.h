// A tabular sub-pane in a frame of its own, over a tabular test model with a text column in front
// and metric columns, with the popup menu and the clipboard behind recording seams, and helpers to
// find cells by hit test and to read the menu that was built.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "model/model_tabular.h"
#include "model/model_test_support.h"
#include "olmix/environ.h"
#include "subpane/heat_map.h"
#include "subpane/sub_pane_tabular.h"
#include "support/wx_capture.h"
#include "support/wx_wait.h"
#include "zindel/clipboard.h"
#include "zindel/kryn_grid.h"
#include "zindel/system.h"

// Colours in failure messages as their components.
inline void PrintTo(const wxColour& colour, std::ostream* out)
{
    *out << "RGB(" << int(colour.Red()) << "," << int(colour.Green()) << "," << int(colour.Blue()) << ")";
}

namespace brisel_test {

// The test model with the text column showing "line <row>" (the tabular model leaves a view's own
// columns to the view).
class LabelledModel : public TestModel {
public:
    std::wstring GetCellText(int row, int column) const override
    {
        if (row >= 0 && isNonMetricColumn(column))
            return m_label + std::to_wstring(row + 1);
        return TestModel::GetCellText(row, column);
    }

    std::wstring m_label = L"line ";
};

// The concrete sub-pane of the tests: the tabular sub-pane with its model embedded by value, as
// the source and assembly sub-panes hold theirs.
class TestSubPane : public brisel_2_9::SubPaneTabular {
public:
    explicit TestSubPane(wxWindow* parent) : SubPaneTabular(parent) {}
    zindelgrid_61::IGridModel* getGridModel() override { return &m_model; }
    brisel_2_9::ModelTabular* getModel() override { return &m_model; }
    const brisel_2_9::ModelTabular* getConstModel() const override { return &m_model; }

    LabelledModel m_model;
};

// One menu item as the presenter saw it.
struct MenuEntry {
    int id = 0;
    std::string label; // with the accelerator text
    bool enabled = true;
    bool checked = false;
    bool radio = false;
    bool separator = false;
    bool bitmap = false;
    std::vector<MenuEntry> submenu;
    bool hasSubmenu = false;
};

inline std::vector<MenuEntry> describeMenu(const wxMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        MenuEntry entry;
        entry.id = item->GetId();
        entry.label = item->GetItemLabel().utf8_string();
        entry.enabled = item->IsEnabled();
        entry.checked = item->IsCheckable() && item->IsChecked();
        entry.radio = item->IsRadio();
        entry.separator = item->IsSeparator();
        entry.bitmap = item->GetBitmap().IsOk();
        if (const wxMenu* sub = item->GetSubMenu()) {
            entry.hasSubmenu = true;
            entry.submenu = describeMenu(*sub);
        }
        entries.push_back(entry);
    }
    return entries;
}

// A desktop whose mouse the test places (screen coordinates).
class FakeSystem : public zindel_61::ISystem {
public:
    zindel_61::TextStyle GetDefaultTextStyle() const override { return m_style; }
    ulmo::point<int> GetMousePosition() const override { return m_mouse; }

    zindel_61::TextStyle m_style;
    ulmo::point<int> m_mouse;
};

// Turns the suite variable "EXPERIMENTAL" on (any other variable reads as unset) while it lives.
class ExperimentalOn {
public:
    ExperimentalOn()
        : m_previous(olmix2::set_environ_function(
              [](const std::wstring& name) { return name == L"EXPERIMENTAL" ? std::wstring(L"1") : std::wstring(); }))
    {
    }
    ~ExperimentalOn() { olmix2::set_environ_function(m_previous); }
    ExperimentalOn(const ExperimentalOn&) = delete;
    ExperimentalOn& operator=(const ExperimentalOn&) = delete;

private:
    olmix2::environ_function_t m_previous;
};

class SubPaneFixture : public ::testing::Test, public olmix2::subscriber_base_t {
protected:
    void SetUp() override
    {
        m_previousPresenter =
            brisel_2_9::SubPaneTabular::setMenuPresenter([this](wxWindow& window, wxMenu& menu, int x, int y) {
                m_menus.push_back(describeMenu(menu));
                m_menuWindows.push_back(&window);
                m_menuPoints.push_back(wxPoint(x, y));
                return m_menuAnswer;
            });
        m_previousSink = zindelgrid_61::SetClipboardSink([this](const std::wstring& text) {
            m_clipboard.push_back(text);
            return true;
        });
        m_frame = new wxFrame(nullptr, wxID_ANY, "sub-pane", wxPoint(0, 0), m_frameSize);
        m_pane = new TestSubPane(m_frame);
        m_pane->m_changed.connect(this, &SubPaneFixture::onChanged);
        m_pane->m_doiChanged.connect(this, &SubPaneFixture::onDoiChanged);
        m_frame->Show();
        ASSERT_TRUE(waitFor([this] { return m_frame->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        brisel_2_9::SubPaneTabular::setMenuPresenter(m_previousPresenter);
        zindelgrid_61::SetClipboardSink(m_previousSink);
        m_frame->Destroy();
        waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
    }

    // The columns of the tests: the text column "Source" (0, the main column), then
    // "CPU" (time, 1), "Samples" (count, 2), "Plain" (count, kind 64: no legend, 3).
    static vantri_1_4::ColumnHierarchy standardColumns()
    {
        vantri_1_4::ColumnHierarchy columns;
        addMetric(columns, L"CPU", quor4_2::FT_TIME, L"Time");
        addMetric(columns, L"Samples", quor4_2::FT_COUNT, L"Counts");
        addPlain(columns, L"Plain:%SelfTime", quor4_2::FT_COUNT, vantri_1_4::Column::KIND_NO_LEGEND, L"Counts");
        return columns;
    }

    // Gives the model its context and data and lays the grid out as a first fill does: the text
    // column in front of columns, one row per value of cpu (samples and plain get the row index).
    void fill(const std::vector<olmix2::variant_t>& cpu, const vantri_1_4::ColumnHierarchy& columns = standardColumns())
    {
        model().m_addTextColumn = true;
        m_pane->setModelContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        model().setColumnHierarchy(columns);
        load(cpu);
        m_pane->attachModel();
        m_pane->updateGrid(true);
        m_pane->setRowWindow(0, 0);
        settle();
    }

    // New values in the same columns (the row count follows cpu).
    void load(const std::vector<olmix2::variant_t>& cpu)
    {
        model().m_rows = int(cpu.size());
        std::vector<olmix2::variant_t> index;
        for (std::size_t i = 0; i < cpu.size(); ++i)
            index.emplace_back(std::int64_t(i + 1));
        auto* records = new MemoryRecordSet;
        records->add(L"CPU", quor4_2::FT_TIME, cpu);
        records->add(L"Samples", quor4_2::FT_COUNT, index);
        records->add(L"Plain", quor4_2::FT_COUNT, index);
        model().loadData(share(records), nullptr);
    }

    static std::vector<olmix2::variant_t> seconds(std::initializer_list<double> values)
    {
        std::vector<olmix2::variant_t> out;
        for (double v : values)
            out.emplace_back(v);
        return out;
    }

    // Puts another sub-pane in the frame in place of the current one (destroyed unless gone).
    void replacePane(TestSubPane* pane)
    {
        if (m_pane && pane != m_pane)
            m_pane->Destroy();
        m_pane = pane;
        if (m_pane) {
            m_pane->m_changed.connect(this, &SubPaneFixture::onChanged);
            m_pane->m_doiChanged.connect(this, &SubPaneFixture::onDoiChanged);
        }
        m_frame->SendSizeEvent();
    }

    LabelledModel& model() { return m_pane->m_model; }
    zindelgrid_61::KrynGrid& grid() { return *static_cast<zindelgrid_61::KrynGrid*>(m_pane->getGridControl()); }
    int column(const std::wstring& name) { return model().getColumnHierarchy().findColumn(name); }

    void settle(long ms = 60)
    {
        m_frame->Update();
        wxStopWatch watch;
        while (watch.Time() < ms) {
            wxYield();
            wxMilliSleep(5);
        }
    }

    // A point (control coordinates) inside the cell of that row and model column, found by hit
    // test; row -1 for the column's header. (-1, -1) when none shows it.
    wxPoint pointOf(int row, int modelColumn, int xOffsetFromLeft = -1)
    {
        const wxSize size = grid().GetWindow()->GetClientSize();
        const int wantedKind =
            row < 0 ? zindelgrid_61::IGridControl::HIT_HEADER : zindelgrid_61::IGridControl::HIT_CELL;
        for (int y = 0; y < size.y; y += 2)
            for (int x = 0; x < size.x; x += 3) {
                const auto hit = grid().HitTest(x, y);
                if (hit.kind == wantedKind && hit.row == row && hit.column == modelColumn) {
                    const int cx = xOffsetFromLeft < 0 ? int((hit.rect.left + hit.rect.right) / 2)
                                                       : int(hit.rect.left) + xOffsetFromLeft;
                    return wxPoint(cx, int((hit.rect.top + hit.rect.bottom) / 2));
                }
            }
        return wxPoint(-1, -1);
    }

    // The strip as it paints itself (its client size and origin, the toolkit's arrows), drawn
    // into memory: the test display is shared, and other tests' windows may lie over this one.
    static wxImage renderStrip(const brisel_2_9::HeatMap& strip)
    {
        const wxSize size = strip.GetClientSize();
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            strip.drawStrip(dc, strip.GetClientAreaOrigin().x, size, brisel_2_9::HeatMap::systemScrollArrows());
        }
        return bitmap.ConvertToImage();
    }
    // What the window shows, read back from the display (for looking at, not for checks).
    static wxImage capture(wxWindow& window) { return captureFromDisplay(window); }
    static wxColour colourAt(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    std::vector<int> selectedRows()
    {
        std::vector<int> rows;
        for (int row = -1; grid().GetSelection().GetNextSelectedRow(row);)
            rows.push_back(row);
        return rows;
    }

    // The model columns the grid shows, in order.
    std::vector<int> shownColumns()
    {
        std::vector<int> columns;
        auto& header = grid().GetHeader();
        for (int position = 0; position < header.GetColumnCount(); ++position)
            columns.push_back(header.GetModelIndex(position));
        return columns;
    }

    void onChanged() { ++m_changedCount; }
    void onDoiChanged(vantri_1_4::DoiDescriptor doi) { m_dois.push_back(doi); }

    wxSize m_frameSize{640, 400};
    wxFrame* m_frame = nullptr;
    TestSubPane* m_pane = nullptr;
    int m_menuAnswer = wxID_NONE;
    std::vector<std::vector<MenuEntry>> m_menus;
    std::vector<wxWindow*> m_menuWindows;
    std::vector<wxPoint> m_menuPoints;
    std::vector<std::wstring> m_clipboard;
    int m_changedCount = 0;
    std::vector<vantri_1_4::DoiDescriptor> m_dois;
    brisel_2_9::SubPaneTabular::MenuPresenter m_previousPresenter;
    zindelgrid_61::ClipboardSink m_previousSink;
};

} // namespace brisel_test
