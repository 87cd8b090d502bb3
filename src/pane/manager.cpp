/*
 * Keeps a manager's state in a ManagerData held by a raw pointer, made in the constructor and
 * deleted in the destructor after every listed pane is detached. Results and their manipulators
 * sit in two parallel vectors that setResult and addResult fill together, so one index reaches
 * both. Descriptors follow the same index but grow only when setResultDescriptor names a loaded
 * result. Panes are appended by createPane, removed and closed by deletePane, and detached at
 * destruction; log writes one tagged line per event while the debug log is on.
 */
#include "pane/manager.h"

#include <atomic>
#include <sstream>
#include <vector>

#include "configuration/configuration_quintor.h"
#include "core/debug_log.h"
#include "pane/pane_impl.h"
#include "quor/factory.h"

namespace brisel_2_9 {
namespace {

// Numbers managers from 0 in creation order for the log; fetch_add keeps the numbers distinct even
// when managers are made on several threads.
std::atomic<int> g_nextInstanceNumber{0};

} // namespace

struct Manager::ManagerData {
    std::vector<sptr_t<Pane>> m_panes;
    std::vector<tarn_1_18::Result*> m_results;
    std::vector<ObjectPtr<ISearchManipulator>> m_manipulators;
    std::vector<ResultDescriptor> m_descriptors;
    wxWindow* m_dialogParent = nullptr;
    olmix2::variant_bag_t m_additionalParameters;
};

sptr_t<Manager> Manager::createManager(wxWindow* dialogParent)
{
    return sptr_t<Manager>(new Manager(dialogParent));
}

Manager::Manager(wxWindow* dialogParent) : m_data(new ManagerData), m_instanceNumber(g_nextInstanceNumber.fetch_add(1))
{
    m_data->m_dialogParent = dialogParent;
    log(L": created");
}

Manager::~Manager()
{
    // Close what is still listed: a pane the host keeps must find itself closing rather than reach
    // a manager that is gone. A task step in flight cannot meet this: the task holds the manager
    // from its first step to its last.
    std::vector<sptr_t<Pane>> panes;
    // The swap empties the member list first, so the loop walks a local list that no detach can
    // change.
    panes.swap(m_data->m_panes);
    for (const sptr_t<Pane>& pane : panes)
        toPaneImpl(pane)->detachManager();
    panes.clear();
    // Deleted only after the panes are detached, then set to null.
    delete m_data;
    m_data = nullptr;
    log(L": destroyed");
}

void Manager::log(const wchar_t* event) const
{
    if (!g_debugLog.isOn())
        return;
    std::wostringstream line;
    line << L"[brisel] " << L"manager " << m_instanceNumber << event << std::endl;
    g_debugLog.write(line.str());
}

void Manager::setResult(tarn_1_18::Result* result, ObjectPtr<ISearchManipulator> manipulator)
{
    // Both lists are cleared together, so the result and manipulator at one index stay paired.
    m_data->m_results.clear();
    m_data->m_manipulators.clear();
    addResult(result, std::move(manipulator));
}

void Manager::addResult(tarn_1_18::Result* result, ObjectPtr<ISearchManipulator> manipulator)
{
    m_data->m_results.push_back(result);
    m_data->m_manipulators.push_back(manipulator);
    log(L": result is added");
}

tarn_1_18::Result* Manager::getResult(unsigned index)
{
    // An index out of range answers null rather than failing; getManipulator answers an empty
    // handle the same way.
    return index < m_data->m_results.size() ? m_data->m_results[index] : nullptr;
}

unsigned Manager::getResultCount() const
{
    return static_cast<unsigned>(m_data->m_results.size());
}

bool Manager::isDifferenceMode() const
{
    // One result, or three and more, is not difference mode.
    return m_data->m_results.size() == 2;
}

ObjectPtr<ISearchManipulator> Manager::getManipulator(unsigned index)
{
    return index < m_data->m_manipulators.size() ? m_data->m_manipulators[index] : ObjectPtr<ISearchManipulator>();
}

bool Manager::setResultDescriptor(tarn_1_18::Result* result, const ResultDescriptor& descriptor)
{
    const auto& results = m_data->m_results;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i] != result)
            continue;
        // Descriptors grow up to the result's index with default entries filling the gap; e.g.
        // describing result 2 first gives three entries, the first two empty. A result listed
        // twice gets only its first slot set.
        if (m_data->m_descriptors.size() < i + 1)
            m_data->m_descriptors.resize(i + 1);
        m_data->m_descriptors[i] = descriptor;
        return true;
    }
    return false;
}

const ResultDescriptor& Manager::getResultDescriptor(unsigned index) const
{
    // The static gives a lasting reference for indexes no descriptor has reached.
    static const ResultDescriptor empty;
    return index < m_data->m_descriptors.size() ? m_data->m_descriptors[index] : empty;
}

const wchar_t* const* Manager::getSupportedFilterTypes(unsigned int& count)
{
    return quor4_2::QUORPerfFactory::getSupportedTargetTypes(count);
}

const olmix2::variant_bag_t& Manager::getAdditionalParameters() const
{
    return m_data->m_additionalParameters;
}

void Manager::setAdditionalParameters(const olmix2::variant_bag_t& parameters)
{
    m_data->m_additionalParameters = parameters;
}

wxWindow* Manager::getDialogsParent()
{
    return m_data->m_dialogParent;
}

sptr_t<Configuration> Manager::createConfigurationQuintor()
{
    // The configuration is handed this manager by reference.
    return sptr_t<Configuration>(new ConfigurationQuintor(*this));
}

sptr_t<Configuration> Manager::createConfigurationTivorn()
{
    return sptr_t<Configuration>();
}

sptr_t<Pane> Manager::createPane(wxWindow* parent, sptr_t<stavro::ISessionStorageAccessor> storage, const wchar_t* name)
{
    sptr_t<Pane> pane = PaneImpl::create(*this, parent, std::move(storage), name);
    m_data->m_panes.push_back(pane);
    log(L": pane is created");
    return pane;
}

sptr_t<Pane> Manager::findPane(sptr_t<Configuration> configuration)
{
    if (configuration) {
        for (std::size_t i = 0; i < m_data->m_panes.size(); ++i) {
            const sptr_t<Pane> pane = m_data->m_panes[i];
            // The list is in creation order, so the earliest matching pane wins.
            if (configuration->isDuplicatePane(pane)) {
                log(L": duplicate pane is found");
                return pane;
            }
        }
    }
    log(L": duplicate pane is not found");
    return sptr_t<Pane>();
}

void Manager::deletePane(sptr_t<Pane> pane)
{
    deletePane(std::move(pane), false);
}

// The flag is ignored; both overloads act alike.
void Manager::deletePane(sptr_t<Pane> pane, bool)
{
    auto& panes = m_data->m_panes;
    for (auto it = panes.begin(); it != panes.end(); ++it) {
        if (*it != pane)
            continue;
        // The pane leaves the list before it closes; a pane not in the list is neither erased nor
        // closed.
        panes.erase(it);
        toPaneImpl(pane)->close();
        log(L": pane is deleted");
        return;
    }
}

void Manager::handleFilterChanged()
{
    // By position, reading the length again after each call: a pane may change the list.
    for (std::size_t i = 0; i < m_data->m_panes.size(); ++i) {
        const sptr_t<Pane> pane = m_data->m_panes[i];
        pane->handleFilterChanged();
    }
}

} // namespace brisel_2_9
