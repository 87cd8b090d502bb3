// The bundled sample results (samples/hotspots-a and -b) loaded the way a pane loads them: a
// manager with one result (or both, a difference view), a configuration initialised on the
// function the demo opens, and its load task run with the real layouts and provider. What the
// layout would hand a tabular model is kept: the viewpoint parser, the column set, the metric and
// totals record sets, the results and their descriptors.
#pragma once

#include <memory>
#include <string>

#include "configuration/configuration.h"
#include "pane/manager.h"
#include "quor/record_set.h"
#include "tarn/result.h"
#include "vantri/column_hierarchy.h"
#include "vantri/storage_parser.h"

namespace brisel_2_9 {
class ModelTabular;
}

namespace zindelgrid_61 {
class IGridControl;
}

namespace brisel_test {

class SampleView {
public:
    // Loads the assembly view of the demo's function from hotspots-a, or from both results in
    // difference mode. ok() says whether it worked, error() why not.
    explicit SampleView(bool differenceMode);
    ~SampleView();
    SampleView(const SampleView&) = delete;
    SampleView& operator=(const SampleView&) = delete;

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }

    const vantri_1_4::StorageParser& parser() const;
    const vantri_1_4::ColumnHierarchy& columns() const;
    olmix2::sptr_t<quor4_2::IRecordSet> records() const;
    olmix2::sptr_t<quor4_2::IRecordSet> totals() const;
    tarn_1_18::Result* result(unsigned index) const;

    // Hands the model the context, the column set and the record sets as the layouts do; the
    // model owns the grid control given here.
    void load(brisel_2_9::ModelTabular& model, zindelgrid_61::IGridControl* control) const;

private:
    std::unique_ptr<tarn_1_18::Result> m_results[2];
    olmix2::sptr_t<brisel_2_9::Manager> m_manager;
    olmix2::sptr_t<brisel_2_9::Configuration> m_configuration;
    olmix2::sptr_t<brisel_2_9::Pane> m_pane;
    bool m_ok = false;
    std::string m_error;
};

} // namespace brisel_test
