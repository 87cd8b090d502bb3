// The layouts on the tiny real result, through the real provider: each view is built for a target
// and the target is placed in a pane whose tabular view is a stand-in.
#include <memory>
#include <mutex>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "core/messages.h"
#include "core/type_ids.h"
#include "layout/fake_row_view.h"
#include "layout/layout_quintor_assembly.h"
#include "layout/layout_quintor_source.h"
#include "quor/factory.h"
#include "support/provider_fixture.h"
#include "support/wx_wait.h"

using namespace brisel_2_9;
using namespace brisel_test;
using Calls = std::vector<std::string>;

namespace {

class TinyResult : public ProviderTest {
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        m_manager = Manager::createManager(nullptr);
        m_manager->setResult(m_first.get(), {});
        m_config = new ConfigurationQuintor(*m_manager);
    }
    void TearDown() override
    {
        m_shown.reset();
        m_layout.reset();
        m_config.reset();
        m_manager.reset();
    }

    // Makes the target of the call-site path with its selection filter, the providers for it,
    // and the layout of the view; answers the layout's init.
    init_result_t load(const std::wstring& path, bool assembly)
    {
        ConfigurationDataInput& input = *m_config->getDataInput();
        ConfigurationDataDerived& derived = *m_config->getDataDerived();
        const quor4_2::QUORPerfFactory& factory = *quor4_2::createQUORPerfFactory();
        input.filterName = L"lumtar_selection_filter_layout_" + std::to_wstring(m_config->getInstanceId());
        EXPECT_EQ(factory.createTarget(input.target1, path.c_str(), path.c_str(), L"lumtar_selection_filter",
                                       input.filterName.c_str(), m_first.get()),
                  quor4_2::QR_OK);
        olmix2::variant_bag_t properties;
        registerProgressType(properties, sptr_t<quor4_2::IProgress>(m_config->getProgress().get()));
        properties.put(quor4_2::kTargetProperty, olmix2::notype_ptr_t(input.target1.get(), targetTypeId()));
        EXPECT_EQ(factory.createDataProvider(derived.provider, properties), quor4_2::QR_OK);
        EXPECT_EQ(factory.createRecordSetProvider(derived.recordSetProvider, {}, m_first.get(), nullptr),
                  quor4_2::QR_OK);
        derived.resolvedCallsitePath = path;
        if (assembly)
            m_layout = new LayoutQuintorAssembly(*m_config);
        else
            m_layout = new LayoutQuintorSource(*m_config);
        return m_layout->init();
    }

    // A pane with a view of the layout's rows.
    void show()
    {
        m_shown = std::make_unique<PaneWithView>(*m_manager, int(m_layout->baseRecordSet->getRecordCount()));
        m_shown->view->instructions = m_layout->baseRecordSet;
    }

    // Places the configuration's target, under the pane's state lock as the pane does.
    bool place()
    {
        if (!m_shown)
            show();
        std::lock_guard lock(m_shown->pane->getStateLock());
        const ConfigurationDataInput& input = *m_config->getDataInput();
        return m_layout->initTargetInGUI(m_shown->pane, input.target1, input.filterName, DoiDescriptor());
    }

    FakeRowView& view() { return *m_shown->view; }

    WarningRecorder m_warnings;
    sptr_t<Manager> m_manager;
    sptr_t<ConfigurationQuintor> m_config;
    sptr_t<LayoutQuintor> m_layout;
    std::unique_ptr<PaneWithView> m_shown;
};

TEST_F(TinyResult, AnAddressInsideAMultiByteInstructionSelectsAndMarksThatInstruction)
{
    // 0x1002 lies inside "mov rbp, rsp" at 0x1001 (3 bytes), the second instruction of add.
    ASSERT_EQ(load(L"address:demo:0x1002", true), init_success);
    EXPECT_EQ(m_layout->fileName, tiny::kModulePath);
    EXPECT_TRUE(place());
    EXPECT_EQ(view().calls, (Calls{"window 0 0", "find 4098 1", "select 1", "target 1"}));
    EXPECT_EQ(view().receivedDois().size(), 1u);
}

TEST_F(TinyResult, AFunctionInstanceSelectsItsHottestInstructionWithoutMark)
{
    // spin: 0x1020, 0x1024 (SpinTime 2.0), 0x1027, 0x1029 (1.5), 0x102b, 0x102c (0.25).
    ASSERT_EQ(load(L"function:spin", true), init_success);
    EXPECT_TRUE(place());
    EXPECT_EQ(view().calls, (Calls{"window 0 0", "hottest", "select 1", "target -1"}));
}

TEST_F(TinyResult, ASourceTargetMarksTheRowBeforeItsLine)
{
    // Line 3 of kernels.c, in add (lines 1-4).
    ASSERT_EQ(load(std::wstring(L"source:") + tiny::kSourcePath + L":3", false), init_success);
    EXPECT_EQ(m_layout->baseRecordSet->getRecordCount(), std::size_t(tiny::kSourceLineCount));
    EXPECT_EQ(m_config->getDataDerived()->getDesc().getMode(), MODE_SOURCE);
    EXPECT_TRUE(place());
    EXPECT_EQ(view().calls, (Calls{"window 0 4", "select 2", "target 2"}));
}

TEST_F(TinyResult, AFunctionInstanceSelectsTheHottestLineInsideItsFunction)
{
    // The file's hottest line is 8 (in spin); add's selection keeps lines 2 (0.75) and 3 (1.75).
    ASSERT_EQ(load(L"function:add", false), init_success);
    EXPECT_TRUE(place());
    EXPECT_EQ(view().calls, (Calls{"window 0 4", "hottest", "select 2", "target -1"}));
    const auto cpu = view().hottestRecords->getField(0);
    EXPECT_EQ(cpu->getValue(2).toDouble(), 1.75);
    EXPECT_TRUE(cpu->getValue(7).isEmpty());
}

TEST_F(TinyResult, AnAddressWithoutLineInformationWarnsOnceThenSelectsTheHottestLine)
{
    // 0x102c is spin's last instruction, which has no line: spin covers lines 6-10, and its
    // hottest line is 8.
    ASSERT_EQ(load(L"address:demo:0x102c", false), init_success);
    EXPECT_TRUE(place());
    EXPECT_EQ(WarningRecorder::count(), 0); // not while the state lock was held
    EXPECT_EQ(view().calls, (Calls{"window 5 5", "hottest", "select 7", "target -1"}));
    EXPECT_TRUE(waitFor([] { return WarningRecorder::count() == 1; }));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(WarningRecorder::count(), 1);
    EXPECT_EQ(WarningRecorder::last().message, getMessage(L"lineInfoMissingMessage"));
    EXPECT_EQ(WarningRecorder::last().supplement, getMessage(L"lineInfoMissingSuppMessage"));
}

} // namespace
