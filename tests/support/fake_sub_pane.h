// A scriptable sub-pane for the pane and toolbar tests: its hotspot answers, state and visitor
// class are set by the test, and it records what the pane and the toolbar asked of it.
#pragma once

#include <string>
#include <vector>

#include "subpane/sub_pane_base.h"

namespace brisel_test {

class FakeSubPane : public brisel_2_9::SubPaneBase {
public:
    // The class the fake answers visitors as. The visits run in the order of the real classes'
    // accept: a source or assembly sub-pane falls back to visitTabular, a tabular one to visitBase.
    // Only the base class is the fake itself: for the other three the visitor receives a reference
    // that is not really of that class, which suits visitors that only look at which visit was
    // called (the source checker, recording visitors) and nothing that calls into the sub-pane.
    enum class Kind { BASE, TABULAR, SOURCE, ASSEMBLY };

    explicit FakeSubPane(wxWindow* parent, Kind kind = Kind::TABULAR);

    void setKind(Kind kind) { m_kind = kind; }
    // Answers of canGoToLargestHotspot, ...Previous..., ...Next..., ...Smallest...
    void setHotspots(bool largest, bool previous, bool next, bool smallest);
    void setState(int state) { m_state = state; }

    // "largest", "previous", "next", "smallest", one per goTo call, in call order.
    const std::vector<std::string>& moves() const noexcept { return m_moves; }
    const std::vector<vantri_1_4::DoiDescriptor>& receivedDois() const noexcept { return m_dois; }
    int refreshCount() const noexcept { return m_refreshCount; }
    // The last setEnabled argument; true before the first call.
    bool enabledFlag() const noexcept { return m_enabled; }

    bool canGoToLargestHotspot() override { return m_canGo[0]; }
    bool canGoToPreviousHotspot() override { return m_canGo[1]; }
    bool canGoToNextHotspot() override { return m_canGo[2]; }
    bool canGoToSmallestHotspot() override { return m_canGo[3]; }
    void goToLargestHotspot() override { m_moves.push_back("largest"); }
    void goToPreviousHotspot() override { m_moves.push_back("previous"); }
    void goToNextHotspot() override { m_moves.push_back("next"); }
    void goToSmallestHotspot() override { m_moves.push_back("smallest"); }
    int getState() override { return m_state; }
    // Records the descriptor and emits m_changed, as a real sub-pane does.
    void setDoi(const vantri_1_4::DoiDescriptor& doi) override;
    void refresh() override { ++m_refreshCount; }
    bool accept(brisel_2_9::SubPaneVisitor& visitor) override;
    void setEnabled(bool enabled) override { m_enabled = enabled; }

private:
    Kind m_kind;
    bool m_canGo[4] = {true, true, true, true};
    int m_state = 0;
    std::vector<std::string> m_moves;
    std::vector<vantri_1_4::DoiDescriptor> m_dois;
    int m_refreshCount = 0;
    bool m_enabled = true;
};

} // namespace brisel_test
