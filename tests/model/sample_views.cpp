/*
 * Loads the bundled sample results through the real manager, configuration and pane, then exposes
 * what the layout produced. The constructor opens one result, or two in difference mode, and
 * registers each with the manager. It stores the function's callsite path in session storage,
 * initialises the configuration, fills a pane and runs the recorded tasks. Each accessor reads the
 * configuration's derived data, so callers check ok() first. load() hands a tabular model the
 * context, the column set and then the record sets.
 */
#include "model/sample_views.h"

#include <filesystem>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "layout/layout_quintor.h"
#include "model/model_tabular.h"
#include "sova/strings.h"
#include "stavro/session_storage.h"
#include "support/task_recorder.h"
#include "trovel/file_finder.h"

namespace brisel_test {
namespace {

using namespace brisel_2_9;

// Stored in the session as the callsite path, so the configuration opens on this function.
const wchar_t* const kFunction =
    L"function:hotspots::multiplyRows(double const*, double const*, double*, int, int, int)";

// Key-state stub installed only around init below, so init sees the control key held.
ConfigurationQuintor::KeyState controlHeld()
{
    return ConfigurationQuintor::KeyState{false, true};
}

// Assumes the configuration is a ConfigurationQuintor, which the constructor creates.
ConfigurationDataDerived& derivedOf(const olmix2::sptr_t<Configuration>& configuration)
{
    return *static_cast<ConfigurationQuintor*>(configuration.get())->getDataDerived();
}

} // namespace

SampleView::SampleView(bool differenceMode)
{
    const std::filesystem::path samples(BRISEL_SAMPLE_RESULTS_DIR);
    const char* names[2] = {"hotspots-a", "hotspots-b"};
    m_manager = Manager::createManager(nullptr);
    // Each opened result gets a search manipulator and a descriptor named by its display name.
    for (int i = 0; i < (differenceMode ? 2 : 1); ++i) {
        const std::filesystem::path directory = samples / names[i];
        if (tarn_1_18::Result::open(directory.wstring(), m_results[i]) != tarn_1_18::TN_OK) {
            // Returning here leaves m_ok false; results opened earlier stay registered.
            m_error = "cannot open " + directory.string() + " (built by the hotspots_results target)";
            return;
        }
        m_manager->addResult(m_results[i].get(), TV_2_8::createSearchManipulator());
        m_manager->setResultDescriptor(m_results[i].get(),
                                       vantri_1_4::ResultDescriptor(m_results[i]->getDisplayName()));
    }

    olmix2::sptr_t<stavro::SessionStorage> session(new stavro::SessionStorage);
    session->storage(L"briselPane")->setValue(L"dataCallsitePath", std::wstring(kFunction));
    session->storage(L"internal")->setValue(L"name", std::wstring(L"model tests"));

    // Ctrl held: the assembly view, which needs no source file.
    const auto previousKeys = ConfigurationQuintor::setKeyStateFunction(&controlHeld);
    TaskRecorder tasks(*m_manager);
    m_configuration = m_manager->createConfigurationQuintor();
    const init_result_t initialised =
        m_configuration->init(olmix2::sptr_t<stavro::ISessionStorageAccessor>(session), L"hotspots", false,
                              DoiDescriptor(), path_mapping_t(), nullptr);
    // Restored before the init result is checked, so a failed init does not leave the stub in
    // place.
    ConfigurationQuintor::setKeyStateFunction(previousKeys);
    if (initialised != init_success) {
        m_error = "configuration init failed: " + SOVA_2_9::strings::utf16_to_utf8(m_configuration->getLastError());
        return;
    }
    m_pane = m_manager->createPane(nullptr, nullptr, L"model tests");
    m_configuration->fillPane(m_pane);
    // Runs the load task queued by fillPane, so the derived layout exists when it is checked
    // below.
    tasks.runAll();
    const ConfigurationDataDerived& derived = derivedOf(m_configuration);
    // records() dereferences the layout, so ok() requires both the layout and its record set.
    if (derived.fillStatus != init_success || !derived.layout || !derived.layout->recordSet) {
        m_error = "loading the view failed: " + SOVA_2_9::strings::utf16_to_utf8(m_configuration->getLastError());
        return;
    }
    m_ok = true;
}

SampleView::~SampleView()
{
    // m_pane is set only if construction reached createPane.
    if (m_pane)
        m_manager->deletePane(m_pane);
}

const vantri_1_4::StorageParser& SampleView::parser() const
{
    return derivedOf(m_configuration).parser;
}

const vantri_1_4::ColumnHierarchy& SampleView::columns() const
{
    return derivedOf(m_configuration).columns;
}

olmix2::sptr_t<quor4_2::IRecordSet> SampleView::records() const
{
    return olmix2::sptr_t<quor4_2::IRecordSet>(derivedOf(m_configuration).layout->recordSet.get());
}

olmix2::sptr_t<quor4_2::IRecordSet> SampleView::totals() const
{
    return derivedOf(m_configuration).totals;
}

// Slot 1 stays null unless difference mode opened the second result.
tarn_1_18::Result* SampleView::result(unsigned index) const
{
    return index < 2 ? m_results[index].get() : nullptr;
}

void SampleView::load(ModelTabular& model, zindelgrid_61::IGridControl* control) const
{
    ModelContext context;
    context.owner = control;
    context.storageParser = &parser();
    context.firstResult = m_manager->getResult(0);
    // In a single-result view the model gets a null second result.
    context.secondResult = m_manager->getResultCount() > 1 ? m_manager->getResult(1) : nullptr;
    context.firstDescriptor = &m_manager->getResultDescriptor(0);
    context.secondDescriptor = &m_manager->getResultDescriptor(1);
    model.setContext(context);
    model.setColumnHierarchy(columns());
    model.loadData(records(), totals());
}

} // namespace brisel_test
