// Profile queries of the analysis engine: which metrics a viewpoint shows and by which key its
// data are grouped. The viewpoint parser fills one; the record-set provider is created with it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarn_1_18 {

// Names a query definition: the definition's name and the dimension its data are keyed by,
// for example ("default", "tn_thread").
class tn_query_definition_key {
public:
    tn_query_definition_key() = default;
    tn_query_definition_key(std::wstring name, std::wstring dimension)
        : m_name(std::move(name)), m_dimension(std::move(dimension))
    {
    }
    const std::wstring& getName() const { return m_name; }
    const std::wstring& getDimension() const { return m_dimension; }
    bool operator==(const tn_query_definition_key&) const = default;

private:
    std::wstring m_name;
    std::wstring m_dimension;
};

class tn_profile_query {
public:
    tn_profile_query() = default;
    explicit tn_profile_query(tn_query_definition_key key) : m_key(std::move(key)) {}

    const tn_query_definition_key& getKey() const { return m_key; }
    void setKey(const tn_query_definition_key& key) { m_key = key; }
    // Metric paths ("CPUTime:SpinTime") in column order; empty asks for every metric.
    const std::vector<std::wstring>& getMetricPaths() const { return m_metricPaths; }
    void addMetricPath(const std::wstring& path) { m_metricPaths.push_back(path); }
    void clearMetricPaths() { m_metricPaths.clear(); }
    bool operator==(const tn_profile_query&) const = default;

private:
    tn_query_definition_key m_key;
    std::vector<std::wstring> m_metricPaths;
};

} // namespace tarn_1_18
