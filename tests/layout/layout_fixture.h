// A configuration wired to the scripted provider: one result (two with differenceMode), a first
// and a second target with a binary and a source file, a view of two instructions and metrics on
// them. The snapshot of every reference count lets a test check that a path gives back all it took.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "configuration/configuration_data.h"
#include "configuration/configuration_quintor.h"
#include "layout/layout_fakes.h"
#include "layout/layout_quintor_assembly.h"
#include "layout/layout_quintor_source.h"
#include "pane/manager.h"

namespace brisel_test {

// The same ids and paths appear both in the provider properties and in the targets' file entries,
// so the files the provider names agree with the targets' files.
inline constexpr std::int64_t kModuleId = 7;
inline constexpr std::int64_t kSourceId = 9;
inline constexpr const wchar_t* kBinaryPath = L"/opt/demo/bin/demo";
inline constexpr const wchar_t* kSourcePath = L"/src/demo/kernels.c";

enum class View { ASSEMBLY, SOURCE };

inline const char* viewName(View view)
{
    // Any value other than ASSEMBLY is named "source".
    return view == View::ASSEMBLY ? "assembly" : "source";
}

class LayoutCase : public ::testing::Test {
protected:
    // The manager is created before the configuration, which is built on it, and its one result is
    // added first; differenceMode adds the second.
    LayoutCase()
    {
        m_manager = brisel_2_9::Manager::createManager(nullptr);
        m_manager->addResult(nullptr, {});
        m_config = new brisel_2_9::ConfigurationQuintor(*m_manager);
        m_provider = new FakeDataProvider(m_script);
        m_recordSets = new FakeRecordSetProvider(m_script);
        // The layouts reach both providers through the derived data, not through the fixture.
        derived().provider = m_provider;
        derived().recordSetProvider = m_recordSets;
        derived().resolvedCallsitePath = L"function:add";
        // The view answers the two-instruction set and execute answers the metrics, unless a test
        // replaces them.
        m_script.base = instructionRecords();
        m_script.metrics = metricRecords();
        m_script.properties.put(quor4_2::kBinaryFileProperty, std::wstring(kBinaryPath));
        m_script.properties.put(quor4_2::kSourceFileProperty, std::wstring(kSourcePath));
        m_target1 = makeTarget("target1");
        m_target2 = makeTarget("target2");
        input().target1 = m_target1;
        input().target2 = m_target2;
    }

    sptr_t<ScriptedTarget> makeTarget(const std::string& name)
    {
        // Each target gets its own source-file entry and its own module with a binary-file entry,
        // so two targets share no fake.
        sptr_t<ScriptedTarget> target(new ScriptedTarget(m_script, name));
        target->sourceFile =
            new FakeFileEntry(m_script, quor4_2::kSourceFileLevel, kSourceId, L"kernels.c", kSourcePath);
        target->module =
            new FakeModuleInstance(m_script, sptr_t<quor4_2::IFileEntry>(new FakeFileEntry(
                                                 m_script, quor4_2::kModuleLevel, kModuleId, L"demo", kBinaryPath)));
        return target;
    }

    // A second result: the manager compares two results.
    void differenceMode() { m_manager->addResult(nullptr, {}); }

    // The configuration's data objects are dereferenced here, so these accessors return plain
    // references.
    brisel_2_9::ConfigurationDataDerived& derived() { return *m_config->getDataDerived(); }
    brisel_2_9::ConfigurationDataInput& input() { return *m_config->getDataInput(); }

    sptr_t<brisel_2_9::LayoutQuintor> makeLayout(View view)
    {
        if (view == View::ASSEMBLY)
            return sptr_t<brisel_2_9::LayoutQuintor>(new brisel_2_9::LayoutQuintorAssembly(*m_config));
        return sptr_t<brisel_2_9::LayoutQuintor>(new brisel_2_9::LayoutQuintorSource(*m_config));
    }

    // Every count a layout may touch, and the number of fakes alive.
    std::vector<unsigned> counts() const
    {
        // A null pointer counts as 0, so an unset progress object still has a place in the vector.
        const auto count = [](const auto* p) { return p ? p->ref_count() : 0u; };
        const auto& progress = m_config->getProgress();
        // The order is fixed, so a test can compare snapshots taken before and after a layout call
        // element by element.
        return {count(m_provider.get()),
                count(m_recordSets.get()),
                count(m_target1.get()),
                count(m_target2.get()),
                count(static_cast<const FakeModuleInstance*>(m_target1->module.get())),
                count(static_cast<const FakeFileEntry*>(m_target1->sourceFile.get())),
                count(static_cast<const FakeRecordSet*>(m_script.base.get())),
                count(static_cast<const FakeRecordSet*>(m_script.metrics.get())),
                count(progress.get()),
                count(m_config->getDataDerived().get()),
                count(m_config->getDataInput().get()),
                unsigned(m_script.live)};
    }

    // Declared first so it is destroyed last: every fake's Tracked destructor decrements
    // m_script.live through its reference, which must still be valid.
    ProviderScript m_script;
    sptr_t<brisel_2_9::Manager> m_manager;
    sptr_t<brisel_2_9::ConfigurationQuintor> m_config;
    sptr_t<FakeDataProvider> m_provider;
    sptr_t<FakeRecordSetProvider> m_recordSets;
    sptr_t<ScriptedTarget> m_target1;
    sptr_t<ScriptedTarget> m_target2;
};

} // namespace brisel_test
