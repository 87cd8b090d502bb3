// The two records a configuration keeps its state in: what the host gave to init (with the targets
// made from it) and what the configuration derives when it loads or updates a pane. Plain data
// that the configuration, its layouts and its pane read and write; a clone copies both.
#pragma once

#include <mutex>
#include <string>

#include "configuration/configuration.h"
#include "pane/pane_content_desc.h"
#include "quor/data_provider.h"
#include "quor/query.h"
#include "quor/record_set.h"
#include "tarn/profile_query.h"
#include "vantri/column_hierarchy.h"
#include "vantri/storage_parser.h"

namespace brisel_2_9 {

class LayoutQuintor;

class ConfigurationDataInput : public ref_counter_t<object_interface_t> {
public:
    ConfigurationDataInput() = default;
    // Shares the storage and the targets; copies everything else.
    ConfigurationDataInput(const ConfigurationDataInput&) = default;

    sptr_t<stavro::ISessionStorageAccessor> storage;
    std::wstring viewpointName;
    DoiDescriptor doi;
    path_mapping_t pathMapping;
    bool shiftDown = false;
    bool controlDown = false;
    sptr_t<quor4_2::ITarget> target1;
    sptr_t<quor4_2::ITarget> target2;
    std::wstring filterName;

protected:
    ~ConfigurationDataInput() override = default;
};

class ConfigurationDataDerived : public ref_counter_t<object_interface_t> {
public:
    ConfigurationDataDerived();
    // Copies the description, the paths, parser, columns, query and fill status; shares the
    // providers, the totals and the layout.
    ConfigurationDataDerived(const ConfigurationDataDerived& other);

    // The content description is written on the service thread (the layouts set the mode and the
    // resolved names) while the GUI thread reads it for the pane's title: readers take a copy,
    // writers go through updateDesc.
    PaneContentDesc getDesc() const;
    template <class Edit> void updateDesc(Edit&& edit)
    {
        std::lock_guard lock(m_descMutex);
        edit(m_desc);
    }

    std::wstring callsitePath;
    std::wstring resolvedCallsitePath;
    vantri_1_4::StorageParser parser;
    vantri_1_4::ColumnHierarchy columns;
    tarn_1_18::tn_profile_query query;
    sptr_t<quor4_2::IDataProvider> provider;
    sptr_t<quor4_2::IRecordSetProvider> recordSetProvider;
    sptr_t<quor4_2::IRecordSet> totals;
    // The result of the last fill: 0 not filled yet, else an init_result_t.
    int fillStatus = 0;
    sptr_t<LayoutQuintor> layout;

protected:
    ~ConfigurationDataDerived() override;

private:
    mutable std::mutex m_descMutex;
    PaneContentDesc m_desc;
};

} // namespace brisel_2_9
