/*
 * Supplies the assembly view's part of the shared layout steps: its traits (instruction level, key
 * "rva", linked by address range), the query condition that keeps the target binary's records, and
 * the GUI steps that fill the pane and place the target. The GUI steps read baseRecordSet and
 * fileName as the service thread left them. In initTargetInGUI the row window is reset before the
 * descriptor is handed over, and the view is fetched again afterwards, because the pane may
 * re-enter the descriptor or close in between.
 */
#include "layout/layout_quintor_assembly.h"

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "core/debug_log.h"
#include "core/messages.h"
#include "layout/target_row_view.h"
#include "pane/pane_impl.h"
#include "quor/data_provider.h"
#include "quor/query.h"
#include "quor/result_codes.h"
#include "subpane/sub_pane_assembly.h"

namespace brisel_2_9 {

namespace {

// The traits' isNotAvailable test for this view: only QR_NO_CODE counts as no data, and any other
// result code does not.
bool noCode(int code)
{
    return code == quor4_2::QR_NO_CODE;
}

} // namespace

const LayoutQuintor::ViewTraits& LayoutQuintorAssembly::viewTraits() const
{
    // Samples fall anywhere inside an instruction, so they are linked by address range.
    static const ViewTraits traits{
        quor4_2::kInstructionLevel,   L"rva", &noCode,    MODE_ASSEMBLY, &PaneContentDesc::setResolvedBinaryFileName,
        quor4_2::kBinaryFileProperty, true,   L"assembly"};
    return traits;
}

sptr_t<LayoutQuintor> LayoutQuintorAssembly::clone()
{
    return sptr_t<LayoutQuintor>(new LayoutQuintorAssembly(*this));
}

bool LayoutQuintorAssembly::targetChangeNeeded(sptr_t<ConfigurationBase>)
{
    return false;
}

// The records of the target's binary: by id in one result; by name in difference mode, where the
// first result's ids mean nothing in the second.
bool LayoutQuintorAssembly::restrictToTargetFile(quor4_2::IRecordSetQuery& query, std::wstring& error) const
{
    const sptr_t<quor4_2::IQueryFilter> filter = createConditionFilter(query, error);
    if (!filter)
        return false;
    const sptr_t<quor4_2::ITarget> target = firstTarget(error);
    if (!target)
        return false;
    // A target without a module instance, or a module without a file, leaves file null and ends in
    // layoutTargetFileError below.
    sptr_t<quor4_2::IModuleInstance> module;
    target->getModuleInstance(module);
    sptr_t<quor4_2::IFileEntry> file;
    if (module)
        module->getModuleFile(file);
    if (!file || !file->getLevelPath()) {
        error = getMessage(L"layoutTargetFileError");
        return false;
    }
    const std::wstring level = file->getLevelPath();
    if (isDifferenceMode()) {
        const wchar_t* name = file->getName();
        // A null name becomes an empty string, so the condition is still added rather than
        // skipped.
        filter->addCondition((level + L".bin_name").c_str(), olmix2::variant_t(std::wstring(name ? name : L"")), true);
    } else {
        filter->addCondition(level.c_str(), olmix2::variant_t(std::int64_t(file->getId())), true);
    }
    return true;
}

bool LayoutQuintorAssembly::initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target,
                                            const std::wstring& filterName, DoiDescriptor doi)
{
    if (!target)
        return fail(L"layoutNoTargetError");
    ITargetRowView* view = targetRowView(pane);
    if (!view)
        return false;
    // A count of 0 means all rows, so the whole binary's code stays in the window; the source view
    // narrows it to the function instead.
    view->setRowWindow(0, 0);
    // The pointer fetched before this call is not used past it, since the pane may have re-entered
    // the descriptor or dropped its view.
    view = handOverDoi(pane, doi);
    if (!view)
        return false;
    if (isFunctionInstance(*target)) {
        selectHottestRow(*view, filterName);
        return true;
    }

    sptr_t<quor4_2::ICodeLocation> location;
    target->getCodeLocation(location);
    std::uint64_t address = 0;
    if (!location || !location->getAddress(address))
        return fail(L"layoutTargetLocationError");
    // Passing true skips label rows, so the row found is an instruction row holding the address.
    const int row = view->findRowByAddress(address, true);
    if (g_debugLog.isOn())
        log(L": target address " + std::to_wstring(address) + L" target row " + std::to_wstring(row));
    if (row < 0) {
        // The address lies in no instruction of the view: show its start, mark nothing.
        view->selectRow(0);
        return true;
    }
    // The row is both selected and drawn with the target mark.
    view->selectRow(row);
    view->setTargetRow(row);
    return true;
}

bool LayoutQuintorAssembly::fillPaneGUI(sptr_t<PaneImpl> pane)
{
    wxWindow* panel = contentPanelOf(pane);
    if (!panel)
        return false;
    auto* subPane = new SubPaneAssembly(panel);
    // The model gets the first data input's target; without a configuration or an input it gets
    // null.
    const sptr_t<ConfigurationDataInput> input = configuration ? configuration->getDataInput() : nullptr;
    return fillSubPane(
        pane, *subPane, [&] { subPane->getAssemblyModel().setData(baseRecordSet, input ? input->target1 : nullptr); },
        [] {});
}

bool LayoutQuintorAssembly::updatePaneGUI(sptr_t<PaneImpl> pane, bool keepColumnLayout)
{
    // A pane whose active sub-pane is not an assembly sub-pane gives null here, which
    // updateSubPane answers with false.
    return updateSubPane(pane ? dynamic_cast<SubPaneAssembly*>(pane->getActiveSubPane()) : nullptr, keepColumnLayout);
}

} // namespace brisel_2_9
