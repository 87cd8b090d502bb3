// The per-view strategy a configuration holds: the source layout (one row per source line) or the
// assembly layout (one row per instruction). On the service thread it builds the view's record
// sets through the data-view provider; on the GUI thread it fills the pane and places the target.
#pragma once

#include <functional>
#include <string>

#include "configuration/configuration.h"
#include "pane/pane_content_desc.h"
#include "quor/aggregated_rs.h"
#include "quor/query.h"
#include "quor/record_set.h"

class wxWindow;

namespace brisel_2_9 {

class ConfigurationQuintor;
class ITargetRowView;
class SubPaneTabular;

class LayoutQuintor : public ref_counter_t<object_interface_t> {
public:
    // A new layout of the same kind sharing this one's record sets; the caller points it at its
    // own configuration.
    virtual sptr_t<LayoutQuintor> clone() = 0;
    // Service thread: builds the view's record sets and names the file it shows; 4 success, 3 no
    // data for this view, 1 failure. A failure keeps every field and says why in lastError.
    virtual init_result_t init();
    // Service thread: rebuilds the metric record set with the configuration's current query.
    // False, with the record set already shown kept, when the rebuild fails.
    virtual bool updatePaneData();
    virtual bool targetChangeNeeded(sptr_t<ConfigurationBase> other) = 0;
    virtual bool initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target, const std::wstring& filterName,
                                 DoiDescriptor doi) = 0;
    virtual bool fillPaneGUI(sptr_t<PaneImpl> pane) = 0;
    virtual bool updatePaneGUI(sptr_t<PaneImpl> pane, bool keepColumnLayout) = 0;
    virtual std::wstring getLastError() { return lastError; }

    // The configuration that holds this layout (not counted: it outlives its layout).
    ConfigurationQuintor* configuration = nullptr;
    // The view's own records: one per instruction or per source line. A clone shares it, and the
    // models of the shown pane read it while a clone builds a new metric record set over it.
    sptr_t<quor4_2::IRecordSet> baseRecordSet;
    // The binary or source file the view shows, as the provider names it.
    std::wstring fileName;
    // The metric records linked onto baseRecordSet.
    sptr_t<quor4_2::AggregatedRS> recordSet;
    // Why the last operation failed; empty after a success.
    std::wstring lastError;

protected:
    explicit LayoutQuintor(ConfigurationQuintor& owner) : configuration(&owner) {}
    LayoutQuintor(const LayoutQuintor&) = default;
    ~LayoutQuintor() override = default;

    // What tells the two views apart in the steps they share.
    struct ViewTraits {
        const wchar_t* granularityPath; // of the view and of the metric query's level
        const wchar_t* keyField;        // the metric query's key
        bool (*isNotAvailable)(int viewCode);
        mode_t mode;
        void (PaneContentDesc::*setResolvedName)(const std::wstring&);
        const wchar_t* fileProperty; // the provider property naming the shown file
        bool byAddressRange;         // how AggregatedRS links metric keys onto base records
        const wchar_t* name;         // "assembly" or "source", for log lines
    };

    // The metric records of the view linked onto base: those of the target's file when
    // filterName is empty, else those the selection filter of that name keeps. Null and the
    // reason in error on failure.
    sptr_t<quor4_2::AggregatedRS> createRecordSet(const sptr_t<quor4_2::IRecordSet>& base,
                                                  const std::wstring& filterName, std::wstring& error) const;
    bool isDifferenceMode() const;
    // The configuration's target of the first result; null and the reason in error without one.
    sptr_t<quor4_2::ITarget> firstTarget(std::wstring& error) const;
    // A filter for conditions (no name); null and the reason in error on failure.
    static sptr_t<quor4_2::IQueryFilter> createConditionFilter(quor4_2::IRecordSetQuery& query, std::wstring& error);

    // GUI thread. The tabular view of the pane's active sub-pane, or null (lastError says why).
    ITargetRowView* targetRowView(const sptr_t<PaneImpl>& pane);
    // Hands the descriptor to the pane, which may re-enter it; then the view again, or null when
    // the pane is closing or lost its view meanwhile.
    ITargetRowView* handOverDoi(const sptr_t<PaneImpl>& pane, const DoiDescriptor& doi);
    // Selects the hottest row of the window in the records the selection filter keeps, and
    // clears the target mark.
    void selectHottestRow(ITargetRowView& view, const std::wstring& filterName);
    static bool isFunctionInstance(const quor4_2::ITarget& target);

    // GUI thread. The pane's content panel, the parent of the view's sub-pane; null (lastError
    // says why) for a pane without windows.
    wxWindow* contentPanelOf(const sptr_t<PaneImpl>& pane);
    // GUI thread. The steps of a fill the views share, on the sub-pane the view made in the
    // content panel: the model's context, its rows (fillRows), the columns and metrics, the grid,
    // the view's own step (afterAttach), the pane's registration, the target and a full refresh.
    bool fillSubPane(const sptr_t<PaneImpl>& pane, SubPaneTabular& subPane, const std::function<void()>& fillRows,
                     const std::function<void()>& afterAttach);
    // GUI thread. Hands the view's model the record set an update rebuilt; subPane is the pane's
    // active sub-pane when it is of this view's kind, else null (and false is answered).
    bool updateSubPane(SubPaneTabular* subPane, bool keepColumnLayout);

    // Sets lastError from the module catalog and answers false.
    bool fail(const wchar_t* key);
    // Writes "[brisel] quintor configuration <id><event>" when the debug log is on. Callers test
    // g_debugLog.isOn() before they build the event, so a switched-off log builds nothing.
    void log(const std::wstring& event) const;

private:
    virtual const ViewTraits& viewTraits() const = 0;
    // Adds the conditions that keep the records of the first target's file; false and the reason
    // in error when the target or its file is unknown.
    virtual bool restrictToTargetFile(quor4_2::IRecordSetQuery& query, std::wstring& error) const = 0;
};

} // namespace brisel_2_9
