// What the tabular model's tests build on: a record set held in memory whose fields carry any
// properties, a concrete tabular model with a settable row count and optional view columns, and
// helpers that put column trees together the way the viewpoint parser names them.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/model_tabular.h"
#include "olmix/ref_counter.h"
#include "quor/field_naming.h"
#include "quor/record_set.h"

namespace brisel_test {

using olmix2::variant_t;

class MemoryField : public olmix2::ref_counter_t<quor4_2::IField> {
public:
    MemoryField(olmix2::variant_bag_t properties, std::vector<variant_t> values)
        : m_properties(std::move(properties)), m_values(std::move(values))
    {
    }
    const olmix2::variant_bag_t& getProperties() const override { return m_properties; }
    variant_t getValue(std::size_t record) const override
    {
        return record < m_values.size() ? m_values[record] : variant_t();
    }

private:
    olmix2::variant_bag_t m_properties;
    std::vector<variant_t> m_values;
};

// Fields are made once and handed out again, as a provider that keeps its field objects would.
class MemoryRecordSet : public olmix2::ref_counter_t<quor4_2::IRecordSet> {
public:
    // A field named by its path, with its header type (quor4_2::field_type_t).
    MemoryRecordSet& add(const std::wstring& path, int headerType, std::vector<variant_t> values)
    {
        olmix2::variant_bag_t properties;
        properties.put(quor4_2::kFieldNameProperty, variant_t(path));
        properties.put(quor4_2::kFieldTypeProperty, variant_t(std::int32_t(headerType)));
        return add(std::move(properties), std::move(values));
    }
    MemoryRecordSet& add(olmix2::variant_bag_t properties, std::vector<variant_t> values)
    {
        m_records = std::max(m_records, values.size());
        m_fields.emplace_back(new MemoryField(std::move(properties), std::move(values)));
        return *this;
    }
    std::size_t getFieldCount() const override { return m_fields.size(); }
    olmix2::sptr_t<quor4_2::IField> getField(std::size_t index) const override
    {
        return index < m_fields.size() ? m_fields[index] : nullptr;
    }
    std::size_t getRecordCount() const override { return m_records; }

private:
    std::vector<olmix2::sptr_t<quor4_2::IField>> m_fields;
    std::size_t m_records = 0;
};

inline olmix2::sptr_t<quor4_2::IRecordSet> share(MemoryRecordSet* records)
{
    return olmix2::sptr_t<quor4_2::IRecordSet>(records);
}

// Integers of tag 6 (signed 64-bit); an empty variant where the list says so.
inline std::vector<variant_t> ints(std::initializer_list<long long> values)
{
    std::vector<variant_t> out;
    for (long long v : values)
        out.emplace_back(v);
    return out;
}

class TestModel : public brisel_2_9::ModelTabular {
public:
    int getDataRowCount() const override { return m_rows; }
    bool isNonMetricColumn(int column) const override { return m_viewColumns.count(column) > 0; }
    // With m_addTextColumn, a text column "Source" goes in front and becomes the main column.
    void addViewColumns(ColumnHierarchy& columns) override
    {
        ++m_addViewColumnsCalls;
        if (!m_addTextColumn)
            return;
        columns.insertColumn(0, {L"Source"}, {L"Source"}, quor4_2::FT_TEXT, {L""}, vantri_1_4::Column::ADD_NEW,
                             L"Source", true, {0});
        columns.prepareIndices(false);
        m_viewColumns = {columns.findColumn(L"Source")};
        m_mainColumn = *m_viewColumns.begin();
    }
    int GetMainColumn() const override { return m_mainColumn; }

    // The field map and the hotspot rows are private to the model; these read them back.
    std::vector<int> fieldMapOf(const olmix2::sptr_t<quor4_2::IRecordSet>& records) const
    {
        std::vector<int> map;
        return buildFieldColumnMap(map, records);
    }

    int m_rows = 0;
    std::set<int> m_viewColumns;
    int m_mainColumn = -1;
    bool m_addTextColumn = false;
    int m_addViewColumnsCalls = 0;
};

// A metric column path (internal names joined with ":") named as the viewpoint parser names it:
// the top level carries ":%SelfTime" and the self-time kind, a result column (resultIndex 0 or 1)
// the designation and the result's kind. Answers the bottom column's index.
inline int addMetric(vantri_1_4::ColumnHierarchy& columns, const std::wstring& metricPath, int headerType,
                     const std::wstring& format = L"", int resultIndex = -1)
{
    namespace naming = quor4_2::naming;
    std::vector<std::wstring> parts = naming::split(metricPath);
    std::vector<std::wstring> names = parts;
    std::vector<int> kinds(parts.size(), 0);
    names[0] += std::wstring(L":") + naming::kSelfTime;
    kinds[0] = vantri_1_4::Column::KIND_SELF_TIME;
    if (resultIndex >= 0) {
        // A top-level metric gets its result columns below it; a deeper one's result column takes
        // the leaf's place.
        const std::wstring leaf = parts.back() + L":" + naming::resultDesignation(resultIndex);
        if (parts.size() == 1) {
            parts.push_back(leaf);
            names.push_back(leaf);
            kinds.push_back(0);
        } else {
            parts.back() = leaf;
            names.back() = leaf;
        }
        kinds.back() =
            resultIndex == 0 ? vantri_1_4::Column::KIND_FIRST_RESULT : vantri_1_4::Column::KIND_SECOND_RESULT;
    }
    const std::vector<std::wstring> formats(parts.size(), format);
    return columns.insertColumn(columns.getColumnCount(), parts, names, headerType, formats,
                                vantri_1_4::Column::ADD_NEW, naming::columnName(metricPath, resultIndex), true, kinds);
}

// A column named plainly by one internal name: no designation, kind as given.
inline int addPlain(vantri_1_4::ColumnHierarchy& columns, const std::wstring& plainName, int headerType, int kind = 0,
                    const std::wstring& format = L"")
{
    return columns.insertColumn(columns.getColumnCount(), {plainName}, {plainName}, headerType, {format},
                                vantri_1_4::Column::ADD_NEW, plainName, true, {kind});
}

} // namespace brisel_test
