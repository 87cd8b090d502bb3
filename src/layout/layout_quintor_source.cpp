/*
 * Supplies the source view's part of the shared layout steps: traits keyed by line with three
 * no-data codes, the file condition, whether another configuration re-targets this one in place,
 * and the GUI steps. initTargetInGUI first narrows the row window to the target function's lines,
 * then hands over the descriptor, then selects either the window's hottest row or the row of the
 * target's line. Lines are 1-based and rows 0-based, so line n is row n-1, and the row count is
 * capped at INT_MAX so every derived row fits an int.
 */
#include "layout/layout_quintor_source.h"

#include <algorithm>
#include <climits>
#include <optional>

#include <wx/app.h>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "core/debug_log.h"
#include "core/messages.h"
#include "layout/target_row_view.h"
#include "mirelle/warning.h"
#include "pane/pane_impl.h"
#include "quor/data_provider.h"
#include "quor/query.h"
#include "quor/result_codes.h"
#include "subpane/sub_pane_source.h"

namespace brisel_2_9 {

namespace {

// The traits' isNotAvailable test: a missing source file, unavailable source or missing line
// information each count as no data for this view.
bool noSourceData(int code)
{
    return code == quor4_2::QR_NO_SOURCE_FILE || code == quor4_2::QR_SOURCE_UNAVAILABLE ||
           code == quor4_2::QR_NO_LINE_INFORMATION;
}

// The grid row of a 1-based line; -1 for line 0 and for lines past the last row.
int rowOfLine(std::uint64_t line, std::uint64_t rowCount)
{
    if (line == 0 || line > rowCount)
        return -1;
    return int(line - 1);
}

struct RowWindow {
    int first = 0;
    int count = 0; // 0: all rows
};

// The rows of the lines [start, start + size), cut at the last row; all rows when the range is
// unknown, empty or starts past the last row.
RowWindow functionWindow(std::optional<std::uint64_t> start, std::optional<std::uint64_t> size, std::uint64_t rowCount)
{
    // An unknown, zero or too large start, or an unknown or zero size, returns {0, 0}, which
    // setRowWindow reads as all rows.
    if (!start || !size || *start == 0 || *size == 0 || *start > rowCount)
        return {};
    const std::uint64_t first = *start - 1;
    // With 100 rows, start 10 and size 5 give first 9, count 5; start 98 and size 5 give first 97,
    // count 3, since only 3 rows remain. The int casts hold because rowCount is at most INT_MAX.
    return {int(first), int(std::min(*size, rowCount - first))};
}

// The warning is modal: it must not open while the pane's state lock is held, so it waits for
// the GUI thread's event loop.
void postLineInfoWarning()
{
    // Without a wx application there is no event loop to post to, so the warning is dropped.
    if (!wxTheApp)
        return;
    wxTheApp->CallAfter([] {
        mirelle_1_0::showWarning(nullptr, getModuleCatalog(), L"lineInfoMissingMessage", L"lineInfoMissingSuppMessage");
    });
}

} // namespace

const LayoutQuintor::ViewTraits& LayoutQuintorSource::viewTraits() const
{
    static const ViewTraits traits{
        quor4_2::kSourceLineLevel,    L"line", &noSourceData, MODE_SOURCE, &PaneContentDesc::setResolvedSourceFileName,
        quor4_2::kSourceFileProperty, false,   L"source"};
    return traits;
}

sptr_t<LayoutQuintor> LayoutQuintorSource::clone()
{
    return sptr_t<LayoutQuintor>(new LayoutQuintorSource(*this));
}

bool LayoutQuintorSource::targetChangeNeeded(sptr_t<ConfigurationBase> other)
{
    // Without either configuration there is nothing to compare, so no in-place change is asked
    // for.
    if (!other || !configuration)
        return false;
    const sptr_t<ConfigurationDataDerived> mine = configuration->getDataDerived();
    const sptr_t<ConfigurationDataDerived> theirs = other->getDataDerived();
    if (!mine || !theirs)
        return false;
    const PaneContentDesc desc = theirs->getDesc();
    // The other configuration's descriptor must be in source mode and compare equal to this one's
    // as a whole.
    return desc.getMode() == MODE_SOURCE && mine->getDesc() == desc;
}

// The records of the target's source file: by id in one result; by path and name in difference
// mode, where the first result's ids mean nothing in the second.
bool LayoutQuintorSource::restrictToTargetFile(quor4_2::IRecordSetQuery& query, std::wstring& error) const
{
    const sptr_t<quor4_2::ITarget> target = firstTarget(error);
    if (!target)
        return false;
    sptr_t<quor4_2::IFileEntry> file;
    target->getSourceFile(file);
    if (!file || !file->getLevelPath()) {
        error = getMessage(L"layoutTargetFileError");
        return false;
    }
    const sptr_t<quor4_2::IQueryFilter> filter = createConditionFilter(query, error);
    if (!filter)
        return false;
    const std::wstring level = file->getLevelPath();
    if (isDifferenceMode()) {
        const wchar_t* path = file->getPath();
        const wchar_t* name = file->getName();
        // In difference mode both the path and the name must match; a null one becomes an empty
        // string.
        filter->addCondition((level + L".path").c_str(), olmix2::variant_t(std::wstring(path ? path : L"")), true);
        filter->addCondition((level + L".name").c_str(), olmix2::variant_t(std::wstring(name ? name : L"")), true);
    } else {
        filter->addCondition(level.c_str(), olmix2::variant_t(std::int64_t(file->getId())), true);
    }
    return true;
}

bool LayoutQuintorSource::initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target,
                                          const std::wstring& filterName, DoiDescriptor doi)
{
    if (!target)
        return fail(L"layoutNoTargetError");
    if (!baseRecordSet)
        return fail(L"layoutNotLoadedError");
    // The record count is capped at INT_MAX so that the row numbers computed from it fit in int.
    const std::uint64_t rowCount = std::min<std::uint64_t>(baseRecordSet->getRecordCount(), INT_MAX);

    // The lines of the target's function; a target without a function leaves them unknown.
    sptr_t<quor4_2::IFunctionInstance> instance;
    target->getFunctionInstance(instance);
    sptr_t<quor4_2::IFunction> function;
    if (instance)
        instance->getFunction(function);
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> size;
    if (function) {
        if (const quor4_2::ISourceLocation* location = function->getStartLocation()) {
            std::uint64_t line = 0;
            // A start location without a line fails the whole call, whereas a function with no
            // start location just leaves start unknown.
            if (!location->getLine(line))
                return fail(L"layoutTargetLocationError");
            start = line;
            if (g_debugLog.isOn())
                log(L": target function start line: " + std::to_wstring(line));
        }
        std::uint64_t lines = 0;
        // A function without a source size leaves size unknown, which makes the window all rows.
        if (function->getSourceSize(lines)) {
            size = lines;
            if (g_debugLog.isOn())
                log(L": target function size in src file: " + std::to_wstring(lines));
        }
    }

    ITargetRowView* view = targetRowView(pane);
    if (!view)
        return false;
    const RowWindow window = functionWindow(start, size, rowCount);
    // The window is set before handOverDoi, so the descriptor the pane re-enters already sees the
    // function's rows.
    view->setRowWindow(window.first, window.count);
    view = handOverDoi(pane, doi);
    if (!view)
        return false;
    if (isFunctionInstance(*target)) {
        selectHottestRow(*view, filterName);
        return true;
    }

    sptr_t<quor4_2::ISourceLocation> location;
    target->getSourceLocation(location);
    std::uint64_t line = 0;
    if (location && location->getLine(line)) {
        if (g_debugLog.isOn())
            log(L": target source location: " + std::to_wstring(line));
        const int row = rowOfLine(line, rowCount);
        view->selectRow(row);
        view->setTargetRow(row);
        return true;
    }
    // With no usable line the target cannot be placed by line, so the user is warned and the
    // hottest row of the function's window is selected instead.
    postLineInfoWarning();
    selectHottestRow(*view, filterName);
    return true;
}

bool LayoutQuintorSource::fillPaneGUI(sptr_t<PaneImpl> pane)
{
    wxWindow* panel = contentPanelOf(pane);
    if (!panel)
        return false;
    auto* subPane = new SubPaneSource(panel);
    return fillSubPane(
        pane, *subPane, [&] { subPane->getSourceModel().setSourceData(baseRecordSet); },
        [&] {
            // Takes the file name that init recorded in fileName on the service thread.
            subPane->setSourceFile(fileName.c_str());
            // Connecting the same forward twice makes one connection.
            subPane->m_nativeEditorRequested.connect(pane->m_nativeEditorRequested);
        });
}

bool LayoutQuintorSource::updatePaneGUI(sptr_t<PaneImpl> pane, bool keepColumnLayout)
{
    // A pane whose active sub-pane is not a source sub-pane gives null here, which updateSubPane
    // answers with false.
    return updateSubPane(pane ? dynamic_cast<SubPaneSource*>(pane->getActiveSubPane()) : nullptr, keepColumnLayout);
}

} // namespace brisel_2_9
