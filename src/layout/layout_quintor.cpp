// The steps both layouts share: building the view's records and the metric query around the
// per-layout selection, rebuilding after an update, and the GUI-side helpers of placing a target.
#include "layout/layout_quintor.h"

#include <cwchar>

#include <wx/weakref.h>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "core/debug_log.h"
#include "core/messages.h"
#include "core/type_ids.h"
#include "layout/target_row_view.h"
#include "model/model_tabular.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "quor/data_provider.h"
#include "quor/query.h"
#include "quor/result_codes.h"
#include "subpane/sub_pane_tabular.h"

namespace brisel_2_9 {

using quor4_2::AggregatedRS;
using quor4_2::IGranularityView;
using quor4_2::IRecordSet;
using quor4_2::IRecordSetQuery;

namespace {

// The value the metric query's key field is added with; the provider does not read it.
constexpr const wchar_t* kKeyFieldValue = L"placeholder";

// The text for a provider call that failed: a damaged result file is named as such, since the
// user can mend that (by making the result again), unlike a failure of the provider.
std::wstring providerFailureText(int code, const wchar_t* key)
{
    return getMessage(code == quor4_2::QR_RESULT_DAMAGED ? L"resultDamagedError" : key);
}

} // namespace

ITargetRowView* activeTargetRowView(const PaneImpl& pane)
{
    return dynamic_cast<ITargetRowView*>(pane.getActiveSubPane());
}

bool LayoutQuintor::fail(const wchar_t* key)
{
    lastError = getMessage(key);
    return false;
}

void LayoutQuintor::log(const std::wstring& event) const
{
    if (configuration)
        configuration->log(event);
}

bool LayoutQuintor::isDifferenceMode() const
{
    return configuration && configuration->getManager().isDifferenceMode();
}

sptr_t<quor4_2::ITarget> LayoutQuintor::firstTarget(std::wstring& error) const
{
    const sptr_t<ConfigurationDataInput> input = configuration ? configuration->getDataInput() : nullptr;
    sptr_t<quor4_2::ITarget> target = input ? input->target1 : nullptr;
    if (!target)
        error = getMessage(L"layoutNoTargetError");
    return target;
}

init_result_t LayoutQuintor::init()
{
    const ViewTraits& traits = viewTraits();
    const sptr_t<ConfigurationDataDerived> derived = configuration ? configuration->getDataDerived() : nullptr;
    if (!derived || !derived->provider) {
        fail(L"layoutNoProviderError");
        return init_failed;
    }
    sptr_t<IGranularityView> view;
    const int created = derived->provider->createView(view, traits.granularityPath);
    if (traits.isNotAvailable(created))
        return init_not_available;
    // Asked for the source file while the view was made, the user chose the assembly view: the
    // view the provider made in the file's place (of the text the result stores) is not shown.
    if (traits.mode == MODE_SOURCE && configuration->getFileSearchCallback().m_assemblyInsteadOfSource)
        return init_not_available;
    if (!isSuccessCode(created) || !view) {
        if (g_debugLog.isOn())
            log(std::wstring(L": creating ") + traits.name + L" query failed");
        lastError = isSuccessCode(created) ? getMessage(L"layoutNoRecordsError")
                                           : providerFailureText(created, L"layoutViewError");
        return init_failed;
    }

    olmix2::variant_bag_t properties;
    registerProgressType(properties, sptr_t<quor4_2::IProgress>(configuration->getProgress().get()));
    if (const int code = view->init(properties); !isSuccessCode(code)) {
        lastError = providerFailureText(code, L"layoutViewError");
        return init_failed;
    }
    sptr_t<IRecordSet> base;
    if (const int code = view->getRecordSet(base); code != quor4_2::QR_OK) {
        lastError = providerFailureText(code, L"layoutViewError");
        return init_failed;
    }
    if (!base) {
        fail(L"layoutNoRecordsError");
        return init_failed;
    }

    std::wstring error;
    sptr_t<AggregatedRS> metrics = createRecordSet(base, std::wstring(), error);
    if (!metrics) {
        if (g_debugLog.isOn())
            log(std::wstring(L": ") + traits.name + L" metric query failed");
        lastError = error;
        return init_failed;
    }

    const olmix2::variant_bag_t provided = derived->provider->getProperties();
    const olmix2::variant_t* file = provided.find(traits.fileProperty);
    if (!file || !file->wide()) {
        fail(L"layoutFileNameError");
        return init_failed;
    }

    // Nothing is kept from a failed attempt: the fields change together here.
    baseRecordSet = base;
    recordSet = metrics;
    fileName = file->wide();
    lastError.clear();
    derived->updateDesc([&](PaneContentDesc& desc) {
        desc.setMode(traits.mode);
        (desc.*traits.setResolvedName)(fileName);
    });
    if (g_debugLog.isOn())
        log(std::wstring(L": successfully initialized in ") + traits.name + L" mode, " + fileName);
    return init_success;
}

bool LayoutQuintor::updatePaneData()
{
    if (!baseRecordSet)
        return fail(L"layoutNotLoadedError");
    std::wstring error;
    sptr_t<AggregatedRS> rebuilt = createRecordSet(baseRecordSet, std::wstring(), error);
    if (!rebuilt) {
        if (g_debugLog.isOn())
            log(std::wstring(L": ") + viewTraits().name + L" metric query failed");
        lastError = error;
        return false;
    }
    recordSet = rebuilt;
    lastError.clear();
    return true;
}

sptr_t<AggregatedRS> LayoutQuintor::createRecordSet(const sptr_t<IRecordSet>& base, const std::wstring& filterName,
                                                    std::wstring& error) const
{
    const ViewTraits& traits = viewTraits();
    const sptr_t<ConfigurationDataDerived> derived = configuration ? configuration->getDataDerived() : nullptr;
    if (!derived || !derived->recordSetProvider) {
        error = getMessage(L"layoutNoProviderError");
        return nullptr;
    }
    sptr_t<IRecordSetQuery> query;
    const int created = derived->recordSetProvider->createQuery(query, nullptr);
    if (!isSuccessCode(created) || !query) {
        error = getMessage(L"layoutMetricQueryError");
        return nullptr;
    }
    // The provider reports a bad path or level when the query runs.
    query->setDataPath(derived->resolvedCallsitePath.c_str());
    sptr_t<quor4_2::IQueryLevel> level;
    query->addLevel(level, traits.granularityPath, 0);
    if (level)
        level->addField(traits.keyField, kKeyFieldValue, true);

    if (filterName.empty()) {
        if (!restrictToTargetFile(*query, error))
            return nullptr;
    } else {
        // Without its filter the query would answer the whole file as if it were the selection.
        sptr_t<quor4_2::IQueryFilter> filter;
        if (const int code = query->createFilter(filter, filterName.c_str()); !isSuccessCode(code)) {
            error = getMessage(L"layoutMetricQueryError");
            return nullptr;
        }
    }

    const sptr_t<quor4_2::IProgress> progress(configuration->getProgress().get());
    sptr_t<IRecordSet> metrics;
    if (const int code = query->execute(metrics, progress, false); code != quor4_2::QR_OK) {
        error = providerFailureText(code, L"layoutMetricQueryError");
        return nullptr;
    }
    if (!metrics) {
        error = getMessage(L"layoutNoRecordsError");
        return nullptr;
    }
    sptr_t<AggregatedRS> linked(new AggregatedRS(base, 0, metrics, traits.byAddressRange, true));
    if (const int code = linked->init(progress); code != quor4_2::QR_OK) {
        error = providerFailureText(code, L"layoutMetricQueryError");
        return nullptr;
    }
    return linked;
}

sptr_t<quor4_2::IQueryFilter> LayoutQuintor::createConditionFilter(IRecordSetQuery& query, std::wstring& error)
{
    sptr_t<quor4_2::IQueryFilter> filter;
    if (const int code = query.createFilter(filter, nullptr); !isSuccessCode(code) || !filter) {
        error = getMessage(L"layoutMetricQueryError");
        return nullptr;
    }
    return filter;
}

ITargetRowView* LayoutQuintor::targetRowView(const sptr_t<PaneImpl>& pane)
{
    ITargetRowView* view = pane ? activeTargetRowView(*pane) : nullptr;
    if (!view)
        fail(L"layoutNoRowViewError");
    return view;
}

ITargetRowView* LayoutQuintor::handOverDoi(const sptr_t<PaneImpl>& pane, const DoiDescriptor& doi)
{
    pane->setDoi(doi);
    // The sub-pane's change signal may have reached code that closed the pane or replaced its
    // sub-panes: nothing is written through a view that may be gone.
    if (pane->getState() == PANE_STATE_CLOSING) {
        fail(L"layoutNoRowViewError");
        return nullptr;
    }
    return targetRowView(pane);
}

void LayoutQuintor::selectHottestRow(ITargetRowView& view, const std::wstring& filterName)
{
    std::wstring error;
    sptr_t<AggregatedRS> records = baseRecordSet ? createRecordSet(baseRecordSet, filterName, error) : nullptr;
    if (!records && g_debugLog.isOn())
        log(std::wstring(L": ") + viewTraits().name + L" metric query failed");
    view.selectHottestRow(sptr_t<IRecordSet>(records.get()));
    view.setTargetRow(-1);
}

wxWindow* LayoutQuintor::contentPanelOf(const sptr_t<PaneImpl>& pane)
{
    wxWindow* panel = pane ? pane->getContentPanel() : nullptr;
    if (!panel)
        fail(L"layoutNoContentPanelError");
    return panel;
}

bool LayoutQuintor::fillSubPane(const sptr_t<PaneImpl>& pane, SubPaneTabular& subPane,
                                const std::function<void()>& fillRows, const std::function<void()>& afterAttach)
{
    const sptr_t<ConfigurationDataDerived> derived = configuration ? configuration->getDataDerived() : nullptr;
    const sptr_t<ConfigurationDataInput> input = configuration ? configuration->getDataInput() : nullptr;
    if (!derived || !input) {
        subPane.Destroy();
        return fail(L"layoutNotLoadedError");
    }
    Manager& manager = configuration->getManager();
    // The model keeps the derived data alive while it points at its parser.
    subPane.setModelContext(&derived->parser, input->storage, manager.getResult(0), manager.getResult(1),
                            &manager.getResultDescriptor(0), &manager.getResultDescriptor(1),
                            sptr_t<object_interface_t>(derived.get()));
    fillRows();
    ModelTabular* model = subPane.getModel();
    model->setColumnHierarchy(derived->columns);
    model->loadData(sptr_t<IRecordSet>(recordSet.get()), derived->totals);
    subPane.attachModel();
    afterAttach();

    // "sourceSubPaneTitle" or "assemblySubPaneTitle".
    pane->addSubPane(&subPane, getMessage(std::wstring(viewTraits().name) + L"SubPaneTitle"));
    pane->layoutSubPanes();
    // Placing the target reaches the pane and the host through signals: the sub-pane is written
    // again only while the pane still holds it.
    const wxWeakRef<SubPaneTabular> alive(&subPane);
    initTargetInGUI(pane, input->target1, input->filterName, input->doi);
    if (alive && pane->getState() != PANE_STATE_CLOSING)
        alive->updateGrid(true);
    if (g_debugLog.isOn())
        log(std::wstring(L": ") + viewTraits().name + L" pane is filled");
    return true;
}

bool LayoutQuintor::updateSubPane(SubPaneTabular* subPane, bool keepColumnLayout)
{
    if (!subPane)
        return fail(L"layoutNoRowViewError");
    const sptr_t<ConfigurationDataDerived> derived = configuration ? configuration->getDataDerived() : nullptr;
    if (!derived)
        return fail(L"layoutNotLoadedError");
    ModelTabular* model = subPane->getModel();
    // The update ran on a copy of the configuration's data: the parser the model pointed at goes
    // with the original, so the model follows the copy (and keeps it alive) from now on.
    model->setStorageParser(&derived->parser, sptr_t<object_interface_t>(derived.get()));
    if (keepColumnLayout) {
        model->loadData(sptr_t<IRecordSet>(recordSet.get()), derived->totals);
        subPane->recomputeStatistics();
        return true;
    }
    subPane->saveSelection();
    model->setColumnHierarchy(derived->columns);
    model->loadData(sptr_t<IRecordSet>(recordSet.get()), derived->totals);
    // attachModel resolves the data of interest again in the new columns; the statistics are
    // computed once more over the selection restored after it.
    subPane->attachModel();
    subPane->restoreSelection();
    subPane->recomputeStatistics();
    return true;
}

bool LayoutQuintor::isFunctionInstance(const quor4_2::ITarget& target)
{
    const wchar_t* kind = target.getTypeName();
    return kind && std::wcscmp(kind, quor4_2::kFunctionInstanceTargetType) == 0;
}

} // namespace brisel_2_9
