// The sub-pane of a source view: the tabular grid over an embedded ModelSource, plus the way back
// to the file: a double click, Enter, the first context-menu item or the toolbar's editor tool ask
// the host to open the shown file at a grid row. The source layout creates it in the pane's content
// panel and forwards its editor signal to the pane. GUI thread only.
#pragma once

#include <string>

#include "model/model_source.h"
#include "olmix/signal.h"
#include "subpane/sub_pane_tabular.h"

namespace brisel_2_9 {

class SubPaneSource : public SubPaneTabular {
public:
    explicit SubPaneSource(wxWindow* parent);
    ~SubPaneSource() override;

    // The editor request: (file path, grid row counted from 0, 0).
    olmix2::signal_t<const wchar_t*, unsigned, unsigned> m_nativeEditorRequested;

    // The path every later editor request carries.
    void setSourceFile(const wchar_t* path);
    const std::wstring& getSourceFile() const { return m_sourceFile; }
    // Asks for the editor at the row; -1 means the grid's current row, and row 0 when there is
    // none. Neither the path nor the row is checked: the host gets them as they are.
    void openNativeEditor(int row);
    // The grid's double-click signal: a data cell's row opens the editor, anything else nothing.
    void onDoubleClick(int unused, int x, int y, unsigned modifiers, int button);

    // visitSource, else visitTabular.
    bool accept(SubPaneVisitor& visitor) override;
    zindelgrid_61::IGridModel* getGridModel() override { return &m_model; }
    ModelTabular* getModel() override { return &m_model; }
    const ModelTabular* getConstModel() const override { return &m_model; }
    ModelSource& getSourceModel() { return m_model; }
    // Enter (whatever the modifiers) opens the editor at the current row; every key then goes on
    // to the tabular keys.
    void onKeyDown(int unused, unsigned modifiers, int keyCode) override;
    // The editor item and a separator, above the common items.
    void addExtraMenuItems(wxMenu& menu) override;
    void onMenuCommand(wxCommandEvent& event) override;

private:
    ModelSource m_model;
    std::wstring m_sourceFile;
};

} // namespace brisel_2_9
