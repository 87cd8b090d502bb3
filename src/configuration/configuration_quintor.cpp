// ConfigurationQuintor: construction, initialisation, the data steps, and the small operations.
#include "configuration/configuration_quintor.h"

#include <atomic>
#include <sstream>

#include <wx/app.h>
#include <wx/utils.h>

#include "core/debug_log.h"
#include "core/messages.h"
#include "core/type_ids.h"
#include "core/variant_utils.h"
#include "layout/layout_quintor.h"
#include "pane/manager.h"
#include "pane/pane_impl.h"
#include "quor/factory.h"
#include "tarn/path_fixup.h"
#include "vantri/grid_state.h"

namespace brisel_2_9 {
namespace {

const std::wstring kPaneSection = L"briselPane";
const std::wstring kCallsitePathKey = L"dataCallsitePath";
const std::wstring kClientNamePrefix = L"quor.";
const std::wstring kFilterKind = L"lumtar_selection_filter";
const std::wstring kFilterNamePrefix = L"lumtar_selection_filter_";
const std::wstring kTotalsFieldValue = L"placeholder";

std::atomic<int> s_nextInstanceId{0};

ConfigurationQuintor::KeyState realKeyState()
{
    // Without a running wx application (a headless tool) no key can be held.
    if (!wxTheApp)
        return {};
    return {wxGetKeyState(WXK_SHIFT), wxGetKeyState(WXK_CONTROL)};
}

std::atomic<ConfigurationQuintor::KeyStateFunction> g_keyState{&realKeyState};

// The wide text of a stored value, or empty text for anything else.
std::wstring wideText(const olmix2::variant_t& value)
{
    const wchar_t* text = value.wide();
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

ConfigurationQuintor::KeyStateFunction ConfigurationQuintor::setKeyStateFunction(KeyStateFunction function)
{
    return g_keyState.exchange(function ? function : &realKeyState);
}

ConfigurationQuintor::ConfigurationQuintor(Manager& manager)
    : ConfigurationBase(manager), m_instanceId(s_nextInstanceId.fetch_add(1)), m_progress(new Progress)
{
    m_clientName = kClientNamePrefix + std::to_wstring(m_instanceId);
    m_dataInput = new ConfigurationDataInput;
    m_dataDerived = new ConfigurationDataDerived;
    m_lastError = getMessage(L"internalError");
    log(L": created");
}

ConfigurationQuintor::ConfigurationQuintor(const ConfigurationQuintor& other)
    : ConfigurationBase(other), m_dataInput(other.m_dataInput), m_dataDerived(other.m_dataDerived),
      m_instanceId(other.m_instanceId), m_lastError(other.m_lastError), m_name(other.m_name),
      m_clientName(other.m_clientName), m_filesFoundCallback(other.m_filesFoundCallback),
      m_fileSearchCallback(other.m_fileSearchCallback), m_associatedPane(other.getAssociatedPaneConst()),
      m_progress(other.m_progress), m_canceled(other.m_canceled.load())
{
    // The copy's callback must not point back at the configuration it was copied from, which may
    // go first. The copy registers nothing with the file finder, so it withdraws nothing either.
    if (m_fileSearchCallback.getConfiguration() == &other)
        m_fileSearchCallback.setContext(this, m_fileSearchCallback.getDialogParent(), {}, {});
}

ConfigurationQuintor::~ConfigurationQuintor()
{
    log(L": destroyed");
    setAssociatedPane(sptr_t<PaneImpl>());
    if (m_finder)
        m_finder->removeClient(m_clientName.c_str());
}

void ConfigurationQuintor::log(const std::wstring& event) const
{
    if (!g_debugLog.isOn())
        return;
    std::wostringstream line;
    line << L"[brisel] " << L"quintor configuration " << m_instanceId << event << std::endl;
    g_debugLog.write(line.str());
}

const wchar_t* ConfigurationQuintor::getLastError() const
{
    std::lock_guard lock(m_lastErrorMutex);
    m_lastErrorCopy = m_lastError;
    return m_lastErrorCopy.c_str();
}

void ConfigurationQuintor::setLastError(const std::wstring& text)
{
    std::lock_guard lock(m_lastErrorMutex);
    m_lastError = text;
}

std::wstring ConfigurationQuintor::lastErrorText() const
{
    std::lock_guard lock(m_lastErrorMutex);
    return m_lastError;
}

void ConfigurationQuintor::fillPane(sptr_t<Pane> pane)
{
    if (pane)
        toPaneImpl(pane)->loadConfiguration(sptr_t<ConfigurationBase>(this));
}

const wchar_t* ConfigurationQuintor::getTitleText() const
{
    return m_dataDerived->getDesc().getPaneTitle();
}

const wchar_t* ConfigurationQuintor::getTooltipText() const
{
    return m_dataDerived->getDesc().getPaneToolTip();
}

sptr_t<Picture> ConfigurationQuintor::getPicture() const
{
    return vantri_1_4::getCommonPicture(L"animation-wait-16x16");
}

bool ConfigurationQuintor::isDuplicatePane(sptr_t<Pane> pane) const
{
    if (!pane)
        return false;
    const sptr_t<ConfigurationBase> shown = toPaneImpl(pane)->getConfiguration();
    if (!shown || !shown->getDataDerived())
        return false;
    return shown->getDataDerived()->getDesc() == m_dataDerived->getDesc();
}

void ConfigurationQuintor::setAssociatedPane(sptr_t<PaneImpl> pane)
{
    sptr_t<PaneImpl> old;
    {
        std::lock_guard lock(m_paneMutex);
        old = std::exchange(m_associatedPane, std::move(pane));
    }
    // Released outside the lock: the pane may go with it.
}

sptr_t<PaneImpl> ConfigurationQuintor::getAssociatedPane()
{
    std::lock_guard lock(m_paneMutex);
    return m_associatedPane;
}

sptr_t<PaneImpl> ConfigurationQuintor::getAssociatedPaneConst() const
{
    std::lock_guard lock(m_paneMutex);
    return m_associatedPane;
}

void ConfigurationQuintor::setMapping(const path_mapping_t& mapping)
{
    m_dataInput->pathMapping = mapping;
}

// ---- initialisation ----

init_result_t ConfigurationQuintor::init(sptr_t<stavro::ISessionStorageAccessor> storage, const wchar_t* viewpointName,
                                         bool, DoiDescriptor doi, const path_mapping_t& mapping, const wchar_t*)
{
    log(L": initialization is started");
    m_dataInput->storage = std::move(storage);
    m_dataInput->viewpointName = viewpointName ? viewpointName : L"";
    m_dataInput->doi = std::move(doi);
    m_dataInput->pathMapping = mapping;
    const KeyState keys = g_keyState.load()();
    m_dataInput->shiftDown = keys.shift;
    m_dataInput->controlDown = keys.control;
    if (!m_dataInput->storage)
        return init_failed;
    if (!parseViewpointSection() || !prepareGranularityBase() || !initTarget())
        return init_failed;
    return init_success;
}

bool ConfigurationQuintor::parseViewpointSection()
{
    const olmix2::variant_t none;
    const sptr_t<stavro::IPropertyStorage> pane = m_dataInput->storage->getStorage(kPaneSection);
    if (!pane)
        return false;
    m_dataDerived->callsitePath = wideText(pane->getValue(kCallsitePathKey, none));
    const sptr_t<stavro::IPropertyStorage> internal = m_dataInput->storage->getStorage(L"internal");
    if (!internal)
        return false;
    m_name = wideText(internal->getValue(L"name", none));
    return true;
}

bool ConfigurationQuintor::prepareGranularityBase()
{
    std::wstring fixed;
    if (!fixupPath(m_dataDerived->callsitePath, fixed))
        return false;
    m_dataDerived->resolvedCallsitePath = fixed;
    return true;
}

bool ConfigurationQuintor::fixupPath(const std::wstring& path, std::wstring& fixed)
{
    const path_mapping_t& mapping = m_dataInput->pathMapping;
    if (mapping.empty()) {
        fixed = path;
        return true;
    }
    const tarn_1_18::Result* result = getManager().getResult(0);
    if (!result)
        return false;
    tarn_1_18::tn_path_fixup fixup;
    if (!fixup.initialize(result->get_database(), mapping, path))
        return false;
    tnb_1_18::string out;
    if (!fixup.get_fixup_path(out))
        return false;
    fixed = out;
    return true;
}

bool ConfigurationQuintor::initTarget()
{
    ConfigurationDataInput& input = *m_dataInput;
    ConfigurationDataDerived& derived = *m_dataDerived;
    input.filterName = makeUniqueName(kFilterNamePrefix);
    const quor4_2::QUORPerfFactory* factory = quor4_2::createQUORPerfFactory();
    const auto make = [&](unsigned index, sptr_t<quor4_2::ITarget>& target, const wchar_t* failure) {
        const tarn_1_18::Result* result = getManager().getResult(index);
        if (!result || !factory)
            return false;
        const int code =
            factory->createTarget(target, derived.callsitePath.c_str(), derived.resolvedCallsitePath.c_str(),
                                  kFilterKind.c_str(), input.filterName.c_str(), result);
        if (!isSuccessCode(code)) {
            log(failure);
            return false;
        }
        return bool(target);
    };
    if (!make(0, input.target1, L": failed to initialize the 1st target"))
        return false;
    if (getManager().getResult(1) && !make(1, input.target2, L": failed to initialize the 2nd target"))
        return false;
    const bool assembly = input.controlDown;
    const sptr_t<quor4_2::ITarget> target = input.target1;
    derived.updateDesc([&](PaneContentDesc& desc) {
        desc = PaneContentDesc(target);
        if (assembly)
            desc.setMode(MODE_ASSEMBLY);
    });
    log(L": target is initialized");
    return true;
}

// ---- data steps ----

bool ConfigurationQuintor::initDataQuery()
{
    ConfigurationDataInput& input = *m_dataInput;
    ConfigurationDataDerived& derived = *m_dataDerived;
    vantri_1_4::StorageParser& parser = derived.parser;
    const auto& storage = input.storage;
    parser.clear();
    parser.setPathFixup(input.pathMapping);
    parser.setViewpointStorage(storage ? storage->getStorage(input.viewpointName) : nullptr);
    parser.setCommonViewpointStorage(storage ? storage->getStorage(L"grid") : nullptr);
    parser.setStateStorage(storage ? storage->getStateStorage(input.viewpointName) : nullptr);
    Manager& manager = getManager();
    parser.addResult(manager.getResult(0));
    if (manager.isDifferenceMode())
        parser.addResult(manager.getResult(1));
    parser.load(input.viewpointName, manager.isDifferenceMode());
    if (!parser.getQuery(derived.query, std::wstring(), false, 0))
        return false;
    log(L": viewpoint query is retrieved");
    return true;
}

bool ConfigurationQuintor::initColumnLayout()
{
    ConfigurationDataDerived& derived = *m_dataDerived;
    derived.columns.clear();
    olmix2::variant_bag_t bag;
    if (const auto& storage = m_dataInput->storage) {
        if (const sptr_t<stavro::IPropertyStorage> state = storage->getStateStorage(m_dataInput->viewpointName))
            bag = state->getBag(L"state", olmix2::variant_bag_t());
    }
    vantri_1_4::GridState gridState;
    gridState.load(bag);
    derived.columns = gridState.getColumnHierarchy();
    if (!derived.columns.empty())
        return true;
    return derived.parser.getColumnLayout(derived.columns, std::wstring());
}

bool ConfigurationQuintor::initQUORProviders()
{
    ConfigurationDataInput& input = *m_dataInput;
    ConfigurationDataDerived& derived = *m_dataDerived;
    const quor4_2::QUORPerfFactory* factory = quor4_2::createQUORPerfFactory();
    // An update or a clone gets providers of its own: none from before may stay as if current.
    derived.provider.reset();
    derived.recordSetProvider.reset();
    olmix2::variant_bag_t properties;
    registerProgressType(properties, sptr_t<quor4_2::IProgress>(m_progress.get()));
    const tarn_1_18::Result* first = getManager().getResult(0);
    if (!input.target1 || !first || !factory)
        return false;
    properties.put(quor4_2::kTargetProperty, olmix2::notype_ptr_t(input.target1.get(), targetTypeId()));
    // The source view shows one text for both results: either result's stored copy will do.
    if (getManager().isDifferenceMode() && input.target2)
        properties.put(quor4_2::kPairedTargetProperty, olmix2::notype_ptr_t(input.target2.get(), targetTypeId()));
    properties.put(quor4_2::kResultDirProperty, std::wstring(first->get_database()->get_database_dir()));
    properties.put(quor4_2::kClientNameProperty, m_clientName);
    // The host's path mapping says where the recorded source file lies on this machine: the
    // source view reads it there (the file finder searches on from there).
    if (const wchar_t* recorded = input.target1->getSourceFileName(); recorded && !input.pathMapping.empty()) {
        std::wstring mapped;
        if (fixupPath(recorded, mapped) && mapped != recorded)
            properties.put(quor4_2::kSourceFileProperty, mapped);
    }
    if (factory->createDataProvider(derived.provider, properties) != 0)
        return false;
    if (factory->createRecordSetProvider(derived.recordSetProvider, derived.query, first, getManager().getResult(1)) !=
        0)
        return false;
    log(L": providers are created");
    return true;
}

bool ConfigurationQuintor::initTotals()
{
    ConfigurationDataDerived& derived = *m_dataDerived;
    derived.totals.reset();
    if (!derived.recordSetProvider)
        return false;
    sptr_t<quor4_2::IRecordSetQuery> query;
    if (derived.recordSetProvider->createQuery(query, nullptr) != 0 || !query)
        return false;
    query->setDataPath(derived.resolvedCallsitePath.c_str());
    sptr_t<quor4_2::IQueryLevel> level;
    query->addLevel(level, quor4_2::kModuleLevel, 0);
    if (level)
        level->addField(L"bin_name", kTotalsFieldValue.c_str(), false);
    query->execute(derived.totals, sptr_t<quor4_2::IProgress>(m_progress.get()), false);
    log(L": totals received");
    return true;
}

bool ConfigurationQuintor::initFileFinder()
{
    TV_2_8::ObjectPtr<TV_2_8::ISearchManipulator> manipulator = getManager().getManipulator(0);
    if (!manipulator)
        return true; // no file finder for this result: files are read where the result recorded them
    const wchar_t* client = m_clientName.c_str();
    manipulator->setUseRecordedPath(client, true);
    manipulator->setRecursiveSearch(client, false);
    manipulator->setFilesFoundCallback(client, &m_filesFoundCallback);
    m_fileSearchCallback.setContext(this, getManager().getDialogsParent(), manipulator->getSearchDirContainer(),
                                    manipulator->getSearchHistory());
    manipulator->setQuiet(client, false);
    manipulator->setNoFilesFoundCallback(client, &m_fileSearchCallback);
    m_finder = manipulator;
    return true;
}

} // namespace brisel_2_9
