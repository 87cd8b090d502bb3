// A grid header for resizing-model tests: which model column each position shows, the widths the
// model set, and canned optimal widths. Header-only; link the test with zindel.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "zindel/resizing_model.h"

namespace brisel_test {

class FakeHeader : public zindelgrid_61::IResizingModel::IHeader {
public:
    // columns[position] = the model column shown there.
    explicit FakeHeader(std::vector<int> columns = {}) : m_columns(std::move(columns)), m_widths(m_columns.size(), 0) {}

    int GetColumnCount() const override { return int(m_columns.size()); }
    void SetColumnWidth(int position, int width) override
    {
        m_setCalls.push_back({position, width});
        if (valid(position))
            m_widths[std::size_t(position)] = width;
    }
    int GetColumnWidth(int position) const override { return valid(position) ? m_widths[std::size_t(position)] : 0; }
    int GetColumnOptimalWidth(int position, bool allRows) const override
    {
        m_optimalAsked.push_back({position, allRows ? 1 : 0});
        const auto it = m_optimal.find(position);
        return it == m_optimal.end() ? m_defaultOptimal : it->second;
    }
    int GetModelIndex(int position) const override { return valid(position) ? m_columns[std::size_t(position)] : -1; }
    int GetVisibleIndex(int modelColumn) const override
    {
        const auto it = std::find(m_columns.begin(), m_columns.end(), modelColumn);
        return it == m_columns.end() ? -1 : int(it - m_columns.begin());
    }

    std::vector<int> m_columns;
    std::vector<int> m_widths;
    std::map<int, int> m_optimal; // by position
    int m_defaultOptimal = 50;
    // Every SetColumnWidth (position, width) and GetColumnOptimalWidth (position, allRows) call.
    std::vector<std::pair<int, int>> m_setCalls;
    mutable std::vector<std::pair<int, int>> m_optimalAsked;

private:
    bool valid(int position) const { return position >= 0 && position < int(m_columns.size()); }
};

} // namespace brisel_test
