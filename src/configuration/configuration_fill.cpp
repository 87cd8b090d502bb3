// ConfigurationQuintor: loading and filling a pane, updating, re-targeting and cloning.
#include <atomic>

#include "configuration/configuration_quintor.h"
#include "configuration/target_match.h"
#include "core/messages.h"
#include "layout/layout_quintor_assembly.h"
#include "layout/layout_quintor_source.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"

namespace brisel_2_9 {
namespace {

sptr_t<LayoutQuintor> realLayout(ConfigurationQuintor& configuration, bool assembly)
{
    if (assembly)
        return sptr_t<LayoutQuintor>(new LayoutQuintorAssembly(configuration));
    return sptr_t<LayoutQuintor>(new LayoutQuintorSource(configuration));
}

std::atomic<ConfigurationQuintor::LayoutFactory> g_layoutFactory{&realLayout};

std::wstring text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

} // namespace

bool sourcesMatch(const quor4_2::ITarget& a, const quor4_2::ITarget& b)
{
    if (text(a.getSourceFileName()) != text(b.getSourceFileName()))
        return false;
    const std::wstring idA = text(a.getSourceFileIdentity()), idB = text(b.getSourceFileIdentity());
    return idA.empty() || idB.empty() || idA == idB;
}

bool binariesMatch(const quor4_2::ITarget& a, const quor4_2::ITarget& b)
{
    return text(a.getBinaryFileName()) == text(b.getBinaryFileName()) &&
           text(a.getBinaryFileIdentity()) == text(b.getBinaryFileIdentity());
}

ConfigurationQuintor::LayoutFactory ConfigurationQuintor::setLayoutFactory(LayoutFactory factory)
{
    return g_layoutFactory.exchange(factory ? factory : &realLayout);
}

void ConfigurationQuintor::publishHelpKeyword(const wchar_t* parameter)
{
    if (const sptr_t<PaneImpl> pane = getAssociatedPane())
        pane->publishHelpKeyword(pane->getAdditionalParameter(parameter));
}

void ConfigurationQuintor::fillPaneData(vantri_1_4::ICancelable& task)
{
    ConfigurationDataInput& input = *m_dataInput;
    ConfigurationDataDerived& derived = *m_dataDerived;
    // Every way out, an exception included, leaves the progress object without the task and a
    // fill status that is not 0.
    const ProgressScope progress(m_progress.get(), &task);
    derived.fillStatus = init_failed;

    initFileFinder();
    if (!initDataQuery() || !initColumnLayout() || !initQUORProviders() || !initTotals())
        return;
    m_filesFoundCallback.m_forceAsk = input.shiftDown;
    m_fileSearchCallback.m_showAssembly = true;
    m_fileSearchCallback.m_sourceSkipped = false;
    m_fileSearchCallback.m_chosenSourceFile.clear();
    m_fileSearchCallback.m_assemblyInsteadOfSource = false;

    const bool differenceMode = getManager().isDifferenceMode() && input.target1 && input.target2;
    const auto runLayout = [&](sptr_t<LayoutQuintor> layout) {
        derived.layout = layout;
        if (!layout)
            return;
        derived.fillStatus = layout->init();
        const std::wstring error = layout->getLastError();
        // A layout that fails without a text of its own keeps the text the configuration has.
        if (!error.empty())
            setLastError(error);
    };

    if (!input.controlDown && (!differenceMode || sourcesMatch(*input.target1, *input.target2))) {
        publishHelpKeyword(L"SourcePaneHelpKeywordF1");
        runLayout(g_layoutFactory.load()(*this, false));
        if (derived.fillStatus != init_not_available || !m_fileSearchCallback.m_showAssembly)
            return;
    }
    if (task.isCanceled())
        return;
    if (differenceMode && !binariesMatch(*input.target1, *input.target2)) {
        derived.fillStatus = init_failed;
        setLastError(getMessage(L"binariesDoNotMatchText"));
        return;
    }
    publishHelpKeyword(L"AssemblyPaneHelpKeywordF1");
    runLayout(g_layoutFactory.load()(*this, true));
}

bool ConfigurationQuintor::fillPaneGUI()
{
    log(L": filling pane with data is started");
    const sptr_t<PaneImpl> pane = getAssociatedPane();
    if (!pane)
        return false;
    const sptr_t<ConfigurationDataDerived> derived = m_dataDerived;
    switch (derived->fillStatus) {
    case init_success: {
        pane->createGUI(getTitleText());
        pane->destroySubPanes();
        if (!derived->layout)
            return false;
        const bool filled = derived->layout->fillPaneGUI(pane);
        log(L": filling pane with data is finished");
        if (filled || pane->getState() == PANE_STATE_CLOSING)
            return filled;
        // A view that could not be built must not leave the pane loading for good: say why.
        std::wstring error = derived->layout->getLastError();
        if (error.empty())
            error = lastErrorText();
        pane->switchToMessageMode();
        pane->showErrorMessage(getMessage(L"errorHeaderText"), error);
        break;
    }
    case init_failed:
        pane->popMessage();
        pane->showErrorMessage(getMessage(L"errorHeaderText"), lastErrorText());
        break;
    case init_cancelled:
        pane->popMessage();
        pane->showErrorMessage(getMessage(L"drillDownCancelledMessage"), std::wstring());
        break;
    default:
        // No view, and no question left a message of its own in the pane: say why rather than
        // leave the loading message spinning. A source file the user chose was taken and still
        // gave nothing to show: it could not be read. One the user skipped left nothing to show
        // either (the result stores no copy of it).
        if (pane->getState() == PANE_STATE_LOADING) {
            const FileSearchCallback& search = m_fileSearchCallback;
            pane->popMessage();
            if (!search.m_chosenSourceFile.empty())
                pane->showErrorMessage(getMessage(L"errorHeaderText"),
                                       getMessage(L"chosenSourceFileUnreadableText", search.m_chosenSourceFile));
            else if (search.m_sourceSkipped)
                pane->showErrorMessage(getMessage(L"noSourceFileHeaderText"), getMessage(L"sourceFileSkippedText"));
            else
                pane->showErrorMessage(getMessage(L"errorHeaderText"), getMessage(L"noDataForViewText"));
        }
        break;
    }
    if (Manager* manager = pane->getManager())
        manager->m_paneStateChanged.emit(sptr_t<Pane>(pane));
    return false;
}

sptr_t<ConfigurationBase> ConfigurationQuintor::clone()
{
    sptr_t<ConfigurationQuintor> copy(new ConfigurationQuintor(getManager()));
    copy->m_dataInput = new ConfigurationDataInput(*m_dataInput);
    copy->setAssociatedPane(getAssociatedPane());
    copy->m_name = m_name;
    copy->m_dataDerived = new ConfigurationDataDerived(*m_dataDerived);
    if (const sptr_t<LayoutQuintor> layout = m_dataDerived->layout) {
        sptr_t<LayoutQuintor> layoutCopy = layout->clone();
        if (layoutCopy)
            layoutCopy->configuration = copy.get();
        copy->m_dataDerived->layout = layoutCopy;
    }
    if (!copy->initQUORProviders()) {
        copy->setAssociatedPane(sptr_t<PaneImpl>());
        return sptr_t<ConfigurationBase>();
    }
    return copy;
}

void ConfigurationQuintor::updatePaneData(vantri_1_4::ICancelable& task)
{
    const ProgressScope progress(m_progress.get(), &task);
    // A step that fails leaves the rest undone; the layout still rebuilds with what is there.
    prepareGranularityBase() && initDataQuery() && initColumnLayout() && initQUORProviders() && initTotals();
    if (const sptr_t<LayoutQuintor> layout = m_dataDerived->layout)
        layout->updatePaneData();
}

bool ConfigurationQuintor::updatePaneGUI(bool keepColumnLayout)
{
    const sptr_t<LayoutQuintor> layout = m_dataDerived->layout;
    const sptr_t<PaneImpl> pane = getAssociatedPane();
    if (!layout || !pane)
        return false;
    const bool updated = layout->updatePaneGUI(pane, keepColumnLayout);
    if (updated)
        pane->updateHotspotTools();
    return updated;
}

bool ConfigurationQuintor::targetChangeNeeded(sptr_t<ConfigurationBase> other)
{
    const sptr_t<LayoutQuintor> layout = m_dataDerived->layout;
    return layout ? layout->targetChangeNeeded(std::move(other)) : false;
}

bool ConfigurationQuintor::initTargetInGUI(sptr_t<PaneImpl> pane, sptr_t<quor4_2::ITarget> target,
                                           const std::wstring& filterName, const DoiDescriptor& doi)
{
    const sptr_t<LayoutQuintor> layout = m_dataDerived->layout;
    return layout ? layout->initTargetInGUI(std::move(pane), std::move(target), filterName, doi) : false;
}

} // namespace brisel_2_9
