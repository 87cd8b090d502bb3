// The sub-pane of an assembly view: the tabular grid over an embedded ModelAssembly, with jump
// links (a hand over an instruction's in-view jump target, a click selects the target's row), the
// address lookup the assembly layout places its target with, and the address formats in the
// address column's show-data-as menu. The assembly layout creates it in the pane's content panel.
// GUI thread only.
#pragma once

#include <cstdint>

#include "model/model_assembly.h"
#include "subpane/sub_pane_tabular.h"

namespace brisel_2_9 {

class SubPaneAssembly : public SubPaneTabular {
public:
    explicit SubPaneAssembly(wxWindow* parent);
    ~SubPaneAssembly() override;

    // The first row, in row order, whose instruction [address, address + size) holds the address;
    // label rows are passed over when skipLabels is set. -1 when none does.
    int findRowByAddress(std::uint64_t address, bool skipLabels) override;
    // The row of the jump target whose link text lies under (x, y) of the grid control; -1 when the
    // point is on no link or no row holds the target.
    int findJumpTargetAt(int x, int y);
    // The grid's button signal: a left click on a link selects the target's row (scrolling only
    // when it is out of view).
    void onGridClick(int unused, int x, int y, unsigned modifiers, int button);
    // The grid's mouse-move signal: over the cells the pointer is the hand on a link and the arrow
    // elsewhere; outside the cells it is left alone.
    void onGridMouseMove(int unused, int x, int y, unsigned modifiers, int button);

    // visitAssembly, else visitTabular.
    bool accept(SubPaneVisitor& visitor) override;
    zindelgrid_61::IGridModel* getGridModel() override { return &m_model; }
    ModelTabular* getModel() override { return &m_model; }
    const ModelTabular* getConstModel() const override { return &m_model; }
    ModelAssembly& getAssemblyModel() { return m_model; }
    // The address column offers hexadecimal and decimal addresses; the others their formats.
    wxMenu* createShowDataAsMenu(int column, int firstId) override;
    void applyDataFormat(int index) override;

private:
    // The first row holding the address, labels included unless skipped.
    int firstRowContaining(std::uint64_t address, bool skipLabels) const;

    ModelAssembly m_model;
};

} // namespace brisel_2_9
