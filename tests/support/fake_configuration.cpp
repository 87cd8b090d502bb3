#include "support/fake_configuration.h"

#include "support/fake_target.h"

using namespace brisel_2_9;

namespace brisel_test {
namespace {

int g_nextId = 1000;

} // namespace

FakeConfiguration::FakeConfiguration(Manager& manager)
    : ConfigurationBase(manager), m_input(new ConfigurationDataInput), m_derived(new ConfigurationDataDerived),
      m_instanceId(g_nextId++)
{
}

FakeConfiguration::FakeConfiguration(const FakeConfiguration& other)
    : ConfigurationBase(other), m_cloneFails(other.m_cloneFails), m_fillGuiResult(other.m_fillGuiResult),
      m_targetChangeNeeded(other.m_targetChangeNeeded), m_mapping(other.m_mapping),
      m_input(new ConfigurationDataInput(*other.m_input)), m_derived(new ConfigurationDataDerived(*other.m_derived)),
      m_pane(other.m_pane), m_instanceId(g_nextId++)
{
}

void FakeConfiguration::showSource(const std::wstring& file, const std::wstring& identity)
{
    sptr_t<FakeTarget> target(new FakeTarget);
    target->sourceFile = file;
    target->sourceIdentity = identity;
    target->binaryFile = L"/bin/app";
    m_input->target1 = target;
    m_derived->updateDesc([&](PaneContentDesc& desc) { desc = PaneContentDesc(sptr_t<quor4_2::ITarget>(target)); });
}

void FakeConfiguration::showAssembly(const std::wstring& binary)
{
    sptr_t<FakeTarget> target(new FakeTarget);
    target->binaryFile = binary;
    m_input->target1 = target;
    m_derived->updateDesc([&](PaneContentDesc& desc) { desc = PaneContentDesc(sptr_t<quor4_2::ITarget>(target)); });
}

init_result_t FakeConfiguration::init(sptr_t<stavro::ISessionStorageAccessor>, const wchar_t*, bool, DoiDescriptor,
                                      const path_mapping_t&, const wchar_t*)
{
    return init_success;
}

void FakeConfiguration::fillPane(sptr_t<Pane> pane)
{
    toPaneImpl(pane)->setConfiguration(this);
}

const wchar_t* FakeConfiguration::getTitleText() const
{
    return m_derived->getDesc().getPaneTitle();
}

const wchar_t* FakeConfiguration::getTooltipText() const
{
    return m_derived->getDesc().getPaneToolTip();
}

sptr_t<Picture> FakeConfiguration::getPicture() const
{
    return vantri_1_4::getCommonPicture(L"animation-wait-16x16");
}

bool FakeConfiguration::isDuplicatePane(sptr_t<Pane> pane) const
{
    const sptr_t<ConfigurationBase> other = toPaneImpl(pane)->getConfiguration();
    if (!other)
        return false;
    return other->getDataDerived()->getDesc() == m_derived->getDesc();
}

sptr_t<ConfigurationBase> FakeConfiguration::clone()
{
    m_calls.push_back("clone");
    if (m_cloneFails)
        return sptr_t<ConfigurationBase>();
    // A clone shares the source's pane, as the real configuration's does.
    return sptr_t<ConfigurationBase>(new FakeConfiguration(*this));
}

bool FakeConfiguration::fillPaneGUI()
{
    m_calls.push_back("fillPaneGUI");
    return m_fillGuiResult;
}

void FakeConfiguration::setMapping(const path_mapping_t& mapping)
{
    m_calls.push_back("setMapping");
    m_mapping = mapping;
    m_input->pathMapping = mapping;
}

bool FakeConfiguration::updatePaneGUI(bool keepColumnLayout)
{
    m_calls.push_back(keepColumnLayout ? "updatePaneGUI:keep" : "updatePaneGUI:new");
    return true;
}

bool FakeConfiguration::initTargetInGUI(sptr_t<PaneImpl>, sptr_t<quor4_2::ITarget>, const std::wstring&,
                                        const DoiDescriptor&)
{
    m_calls.push_back("initTargetInGUI");
    return true;
}

} // namespace brisel_test
