/*
 * Implements the scriptable sub-pane's hotspot answers, descriptor recording and visitor dispatch,
 * which follows the fall-back order the header gives for each Kind.
 */
#include "support/fake_sub_pane.h"

#include "subpane/sub_pane_visitor.h"

namespace brisel_test {

namespace {

// The stand-in reference for a class the fake only pretends to be (see FakeSubPane::Kind).
template <class T> T& pretendTo(FakeSubPane& subPane)
{
    return *reinterpret_cast<T*>(&subPane);
}

} // namespace

FakeSubPane::FakeSubPane(wxWindow* parent, Kind kind) : SubPaneBase(parent), m_kind(kind) {}

void FakeSubPane::setHotspots(bool largest, bool previous, bool next, bool smallest)
{
    m_canGo[0] = largest;
    m_canGo[1] = previous;
    m_canGo[2] = next;
    m_canGo[3] = smallest;
}

// The descriptor is stored before the signal fires, so a handler connected to m_changed already
// finds it in receivedDois.
void FakeSubPane::setDoi(const vantri_1_4::DoiDescriptor& doi)
{
    m_dois.push_back(doi);
    m_changed.emit();
}

bool FakeSubPane::accept(brisel_2_9::SubPaneVisitor& visitor)
{
    using namespace brisel_2_9;
    // Each case returns the first visit that answers true; a SOURCE or ASSEMBLY fake never reaches
    // visitBase, even when visitTabular answers false.
    switch (m_kind) {
    case Kind::BASE:
        return SubPaneBase::accept(visitor);
    case Kind::TABULAR:
        return visitor.visitTabular(pretendTo<SubPaneTabular>(*this)) || visitor.visitBase(*this);
    case Kind::SOURCE:
        return visitor.visitSource(pretendTo<SubPaneSource>(*this)) ||
               visitor.visitTabular(pretendTo<SubPaneTabular>(*this));
    case Kind::ASSEMBLY:
        return visitor.visitAssembly(pretendTo<SubPaneAssembly>(*this)) ||
               visitor.visitTabular(pretendTo<SubPaneTabular>(*this));
    }
    // Reached only if m_kind holds a value outside the four enumerators.
    return false;
}

} // namespace brisel_test
