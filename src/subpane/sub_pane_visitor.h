// Visitors that find out the concrete class of a sub-pane through SubPaneBase::accept. The pane
// toolbar uses them on its active sub-pane; each one lives on the stack for one dispatch.
#pragma once

namespace brisel_2_9 {

class SubPaneBase;
class SubPaneTabular;
class SubPaneSource;
class SubPaneAssembly;

// Each visit returns true when it handled the sub-pane, which ends the dispatch.
class SubPaneVisitor {
public:
    virtual bool visitAssembly(SubPaneAssembly& subPane) = 0;
    virtual bool visitSource(SubPaneSource& subPane) = 0;
    virtual bool visitTabular(SubPaneTabular& subPane) = 0;
    virtual bool visitBase(SubPaneBase& subPane) = 0;
    virtual ~SubPaneVisitor() = default;
};

// Handles nothing; concrete visitors override the visits they care about.
class SubPaneVisitorDefault : public SubPaneVisitor {
public:
    bool visitAssembly(SubPaneAssembly& subPane) override;
    bool visitSource(SubPaneSource& subPane) override;
    bool visitTabular(SubPaneTabular& subPane) override;
    bool visitBase(SubPaneBase& subPane) override;
};

// Finds out whether a sub-pane is a source sub-pane (the toolbar enables its editor tool then).
class SubPaneSourceChecker : public SubPaneVisitorDefault {
public:
    bool visitSource(SubPaneSource& subPane) override;

    // The answer, read by the caller after the dispatch.
    bool m_found = false;
};

// Opens the editor of a source sub-pane at its grid's current row; other sub-panes ignore it.
class NativeEditorLauncher : public SubPaneVisitorDefault {
public:
    bool visitSource(SubPaneSource& subPane) override;
};

} // namespace brisel_2_9
