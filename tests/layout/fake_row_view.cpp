/*
 * Implements the recording row view and a helper that shows it in a real pane. Every
 * ITargetRowView call first appends its text to calls, so a test compares the journal in call
 * order. setRowWindow keeps a clamped window that selectHottestRow then searches, and
 * selectHottestRow ends by calling selectRow, so one search leaves both a "hottest" and a "select"
 * entry. PaneWithView builds the frame, the pane's GUI and the view in that order, and its
 * destructor tears them down in reverse.
 */
#include "layout/fake_row_view.h"

#include <algorithm>

namespace brisel_test {

void FakeRowView::setRowWindow(int firstRow, int rowCount)
{
    calls.push_back("window " + std::to_string(firstRow) + " " + std::to_string(rowCount));
    // An invalid window falls back to all rows; a valid one is clipped to the rows that exist.
    // With 10 rows, (8, 5) keeps first 8 and count 2, while (-1, 3), (10, 3) or (2, 0) give first
    // 0 and count 10.
    if (firstRow < 0 || firstRow >= m_rowCount || rowCount < 1) {
        m_first = 0;
        m_count = m_rowCount;
        return;
    }
    m_first = firstRow;
    m_count = std::min(rowCount, m_rowCount - firstRow);
}

void FakeRowView::selectRow(int row)
{
    calls.push_back("select " + std::to_string(row));
}

void FakeRowView::setTargetRow(int row)
{
    calls.push_back("target " + std::to_string(row));
}

void FakeRowView::selectHottestRow(const brisel_2_9::sptr_t<quor4_2::IRecordSet>& records)
{
    calls.push_back(records ? "hottest" : "hottest null");
    hottestRecords = records;
    // The search starts at the window's first row with a best value of 0, so only positive values
    // can win, and the strict comparison keeps the first of equal values. Values 0, 2, 5, 5 in
    // rows 0 to 3 select row 2; with no records, no field 0 or no positive value, the first row of
    // the window is selected.
    int best = m_first;
    double bestValue = 0;
    if (const auto field = records ? records->getField(0) : nullptr) {
        for (int row = m_first; row < m_first + m_count; ++row) {
            const double value = field->getValue(std::size_t(row)).toDouble();
            if (value != 0 && value > bestValue) {
                best = row;
                bestValue = value;
            }
        }
    }
    selectRow(best);
}

int FakeRowView::findRowByAddress(std::uint64_t address, bool skipLabels)
{
    calls.push_back("find " + std::to_string(address) + " " + std::to_string(skipLabels));
    const auto starts = instructions ? instructions->getField(0) : nullptr;
    const auto sizes = instructions ? instructions->getField(1) : nullptr;
    // A row matches when the address lies in the half-open range from its start to start plus
    // size. Without instructions the loop never runs and the answer is -1; skipLabels is only
    // written to the journal.
    for (std::size_t row = 0; starts && row < instructions->getRecordCount(); ++row) {
        const std::uint64_t start = starts->getValue(row).asUInt64();
        if (address >= start && address < start + sizes->getValue(row).asUInt64())
            return int(row);
    }
    return -1;
}

void FakeRowView::setDoi(const vantri_1_4::DoiDescriptor& doi)
{
    // The base takes the descriptor before onDoi runs, so the callback already sees the new one.
    FakeSubPane::setDoi(doi);
    if (onDoi)
        onDoi();
}

} // namespace brisel_test

#include <wx/frame.h>

#include "support/wx_wait.h"

namespace brisel_test {

PaneWithView::PaneWithView(brisel_2_9::Manager& manager, int rowCount) : m_manager(manager)
{
    m_frame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(0, 0), wxSize(640, 480));
    m_frame->Show();
    pane = brisel_2_9::toPaneImpl(manager.createPane(m_frame, nullptr, L"pane"));
    pane->createGUI(L"view");
    view = new FakeRowView(pane->getContentPanel(), rowCount);
    pane->addSubPane(view);
    pane->layoutSubPanes();
}

PaneWithView::~PaneWithView()
{
    // The pane leaves the manager before its frame goes, and the shared pointer is dropped here
    // rather than at member destruction.
    m_manager.deletePane(pane);
    pane.reset();
    m_frame->Destroy();
    // wxWidgets destroys a top-level window later, from the event loop, so the destructor pumps
    // events for up to 2000 ms until no top-level window is left.
    waitFor([] { return wxTopLevelWindows.empty(); }, 2000);
}

} // namespace brisel_test
