// A tabular sub-pane stand-in for placing targets: it records what the layouts ask of its rows,
// finds addresses in an instruction record set, and picks the hottest row of its window the way
// the tabular model does (greatest non-zero value of one field, first of equals, else the first
// row of the window).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layout/target_row_view.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "support/fake_sub_pane.h"
#include "support/warning_recorder.h"

class wxFrame;

namespace brisel_test {

class FakeRowView : public FakeSubPane, public brisel_2_9::ITargetRowView {
public:
    FakeRowView(wxWindow* parent, int rowCount) : FakeSubPane(parent), m_rowCount(rowCount) {}

    // "window <first> <count>", "select <row>", "target <row>", "hottest" or "hottest null",
    // "find <address> <skipLabels>", in call order.
    std::vector<std::string> calls;
    // Searched by findRowByAddress: field 0 the address, field 1 the size of each row.
    brisel_2_9::sptr_t<quor4_2::IRecordSet> instructions;
    // The records the last hottest-row search was given.
    brisel_2_9::sptr_t<quor4_2::IRecordSet> hottestRecords;
    // Runs inside setDoi, after the descriptor was taken.
    std::function<void()> onDoi;

    void setRowWindow(int firstRow, int rowCount) override;
    void selectRow(int row) override;
    void setTargetRow(int row) override;
    void selectHottestRow(const brisel_2_9::sptr_t<quor4_2::IRecordSet>& records) override;
    int findRowByAddress(std::uint64_t address, bool skipLabels) override;
    void setDoi(const vantri_1_4::DoiDescriptor& doi) override;

private:
    int m_rowCount;
    int m_first = 0;
    int m_count = 0;
};

// A pane of the manager in a frame of its own, showing one FakeRowView.
class PaneWithView {
public:
    PaneWithView(brisel_2_9::Manager& manager, int rowCount);
    ~PaneWithView();
    PaneWithView(const PaneWithView&) = delete;
    PaneWithView& operator=(const PaneWithView&) = delete;

    brisel_2_9::sptr_t<brisel_2_9::PaneImpl> pane;
    FakeRowView* view;

private:
    brisel_2_9::Manager& m_manager;
    wxFrame* m_frame;
};

} // namespace brisel_test
