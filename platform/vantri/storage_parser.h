// The viewpoint parser: reads which metrics a viewpoint shows from the session's storages and
// turns that into the profile query of the record-set provider and the default column layout of
// the grid. The configuration fills one at every fill and update on the service thread; the grid
// models read it (DOI levels) on the GUI thread afterwards.
//
// Viewpoint format, in the viewpoint's property storage (or, when that has none, in the common
// viewpoint storage "grid"):
//   "metrics"  wide text: metric paths ("CPUTime:SpinTime") separated by ";", in column order;
//              a parent path brings its sub-metrics along. Missing, empty or "*": every metric.
// Paths that no loaded result has are left out. A copy shares the storages it was given.
#pragma once

#include <string>
#include <vector>

#include "olmix/sptr.h"
#include "stavro/session_storage.h"
#include "tarn/path_fixup.h"
#include "tarn/profile_query.h"
#include "vantri/column_hierarchy.h"
#include "vantri/doi_descriptor.h"

namespace tarn_1_18 {
class Result;
}

namespace vantri_1_4 {

class StorageParser {
public:
    StorageParser() = default;
    explicit StorageParser(const tarn_1_18::tn_path_fixup::mapping& mapping) : m_mapping(mapping) {}

    // Forgets the storages, results and the loaded viewpoint; keeps nothing of the mapping either.
    void clear();
    bool setPathFixup(const tarn_1_18::tn_path_fixup::mapping& mapping);
    const tarn_1_18::tn_path_fixup::mapping& getPathFixup() const { return m_mapping; }
    // Null storages are accepted: the viewpoint then has nothing stored there.
    void setViewpointStorage(olmix2::sptr_t<stavro::IPropertyStorage> storage);
    void setCommonViewpointStorage(olmix2::sptr_t<stavro::IPropertyStorage> storage);
    void setStateStorage(olmix2::sptr_t<stavro::IPropertyStorage> storage);
    // False for a null result.
    bool addResult(const tarn_1_18::Result* result);
    // Reads the viewpoint; false without a result, or when no metric of it exists in a result.
    bool load(const std::wstring& viewpointName, bool differenceMode);

    // The viewpoint's query: its key stays, its metric paths become the viewpoint's (none for
    // "every metric"). False until load has succeeded. The text, flag and number are accepted for
    // the interface's sake.
    bool getQuery(tarn_1_18::tn_profile_query& query, const std::wstring& text, bool flag, unsigned number) const;
    // The default layout: one top-level column per top-level metric, its sub-metrics below it, and
    // in difference mode a column per result in place of each leaf metric. False until load has
    // succeeded.
    bool getColumnLayout(ColumnHierarchy& columns, const std::wstring& text) const;
    // The DOI levels of a column type: as many levels as the shallowest metric of that type is
    // deep (so that no level outruns a column's path). False when the viewpoint shows no metric of
    // that type.
    bool getDoiInfo(std::vector<ColExpansionLevel>& levels, std::wstring& first, std::wstring& second,
                    int columnType) const;

    // The paths of the viewpoint's list that no loaded result has, neither as a metric nor as the
    // parent of one (load leaves them out), in the list's order.
    const std::vector<std::wstring>& getUnknownMetrics() const { return m_unknownPaths; }
    const std::wstring& getViewpointName() const { return m_viewpointName; }
    bool isDifferenceMode() const { return m_differenceMode; }
    olmix2::sptr_t<stavro::IPropertyStorage> getStateStorage() const { return m_stateStorage; }

private:
    struct ShownMetric {
        std::wstring path;
        int fieldType = 0;
        int depth = 0; // 0 at the top
        bool leaf = true;
    };

    tarn_1_18::tn_path_fixup::mapping m_mapping;
    olmix2::sptr_t<stavro::IPropertyStorage> m_viewpointStorage;
    olmix2::sptr_t<stavro::IPropertyStorage> m_commonStorage;
    olmix2::sptr_t<stavro::IPropertyStorage> m_stateStorage;
    std::vector<const tarn_1_18::Result*> m_results;
    std::wstring m_viewpointName;
    bool m_differenceMode = false;
    bool m_loaded = false;
    bool m_allMetrics = true;
    std::vector<std::wstring> m_selectedPaths; // as the viewpoint names them, when not all
    std::vector<std::wstring> m_unknownPaths;  // of m_selectedPaths, those no result has
    std::vector<ShownMetric> m_shown;          // in tree order, parents before their children
};

} // namespace vantri_1_4
