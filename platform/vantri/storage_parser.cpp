#include "vantri/storage_parser.h"

#include <algorithm>

#include "quor/field_naming.h"
#include "tarn/result.h"

namespace vantri_1_4 {

namespace naming = quor4_2::naming;
using tarn_1_18::Metric;
using tarn_1_18::Result;

namespace {

const wchar_t* const kMetricsKey = L"metrics";

std::vector<std::wstring> splitList(const std::wstring& text)
{
    std::vector<std::wstring> out;
    std::wstring item;
    auto flush = [&] {
        const auto first = item.find_first_not_of(L" \t");
        const auto last = item.find_last_not_of(L" \t");
        if (first != std::wstring::npos)
            out.push_back(item.substr(first, last - first + 1));
        item.clear();
    };
    for (wchar_t c : text) {
        if (c == L';' || c == L'\n')
            flush();
        else
            item += c;
    }
    flush();
    return out;
}

std::wstring storedText(const olmix2::sptr_t<stavro::IPropertyStorage>& storage)
{
    if (!storage)
        return {};
    return storage->getValue(kMetricsKey, olmix2::variant_t()).toWString();
}

bool isBelowOrEqual(const std::wstring& path, const std::wstring& ancestor)
{
    return path == ancestor || (path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
                                path[ancestor.size()] == naming::kSeparator);
}

} // namespace

void StorageParser::clear()
{
    *this = StorageParser();
}

bool StorageParser::setPathFixup(const tarn_1_18::tn_path_fixup::mapping& mapping)
{
    m_mapping = mapping;
    return true;
}

void StorageParser::setViewpointStorage(olmix2::sptr_t<stavro::IPropertyStorage> storage)
{
    m_viewpointStorage = std::move(storage);
}

void StorageParser::setCommonViewpointStorage(olmix2::sptr_t<stavro::IPropertyStorage> storage)
{
    m_commonStorage = std::move(storage);
}

void StorageParser::setStateStorage(olmix2::sptr_t<stavro::IPropertyStorage> storage)
{
    m_stateStorage = std::move(storage);
}

bool StorageParser::addResult(const Result* result)
{
    if (!result)
        return false;
    m_results.push_back(result);
    return true;
}

bool StorageParser::load(const std::wstring& viewpointName, bool differenceMode)
{
    m_viewpointName = viewpointName;
    m_differenceMode = differenceMode;
    m_loaded = false;
    m_shown.clear();
    m_selectedPaths.clear();
    m_unknownPaths.clear();
    if (m_results.empty())
        return false;

    std::wstring text = storedText(m_viewpointStorage);
    if (text.empty())
        text = storedText(m_commonStorage);
    m_selectedPaths = splitList(text);
    m_allMetrics = m_selectedPaths.empty() || (m_selectedPaths.size() == 1 && m_selectedPaths[0] == L"*");
    if (m_allMetrics)
        m_selectedPaths.clear();

    // Every metric of the results (the first result's tree first, then what only later ones
    // have), kept when the viewpoint selects it, an ancestor of it or a descendant.
    std::vector<ShownMetric> all;
    for (const Result* result : m_results) {
        for (const Metric& metric : result->getMetrics()) {
            const bool known =
                std::any_of(all.begin(), all.end(), [&](const ShownMetric& m) { return m.path == metric.path; });
            if (!known)
                all.push_back(
                    {metric.path, quor4_2::fieldTypeOfHeader(metric.headerType), metric.depth, metric.isLeaf()});
        }
    }
    for (const ShownMetric& metric : all) {
        const bool selected =
            m_allMetrics || std::any_of(m_selectedPaths.begin(), m_selectedPaths.end(), [&](const std::wstring& p) {
                return isBelowOrEqual(metric.path, p) || isBelowOrEqual(p, metric.path);
            });
        if (selected)
            m_shown.push_back(metric);
    }
    for (const std::wstring& path : m_selectedPaths) {
        const bool known =
            std::any_of(all.begin(), all.end(), [&](const ShownMetric& m) { return isBelowOrEqual(m.path, path); });
        if (!known)
            m_unknownPaths.push_back(path);
    }
    if (!m_allMetrics) {
        // Column order follows the viewpoint's list: metrics under an earlier entry come first.
        auto rank = [&](const ShownMetric& m) {
            for (std::size_t i = 0; i < m_selectedPaths.size(); ++i)
                if (isBelowOrEqual(m.path, m_selectedPaths[i]) || isBelowOrEqual(m_selectedPaths[i], m.path))
                    return i;
            return m_selectedPaths.size();
        };
        std::stable_sort(m_shown.begin(), m_shown.end(),
                         [&](const ShownMetric& a, const ShownMetric& b) { return rank(a) < rank(b); });
        // An ancestor of a selected metric stays a parent column only when something is below it.
        for (ShownMetric& m : m_shown)
            m.leaf = std::none_of(m_shown.begin(), m_shown.end(), [&](const ShownMetric& other) {
                return other.path != m.path && isBelowOrEqual(other.path, m.path);
            });
    }
    m_loaded = !m_shown.empty();
    return m_loaded;
}

bool StorageParser::getQuery(tarn_1_18::tn_profile_query& query, const std::wstring& /*text*/, bool /*flag*/,
                             unsigned /*number*/) const
{
    if (!m_loaded)
        return false;
    query.clearMetricPaths();
    if (!m_allMetrics)
        for (const ShownMetric& m : m_shown)
            query.addMetricPath(m.path);
    return true;
}

namespace {

// How a viewpoint shows a metric until the user picks another format: times as seconds with a
// bar, so the hot lines stand out; counts and other quantities as plain numbers.
std::wstring defaultFormat(int fieldType)
{
    return fieldType == quor4_2::FT_TIME ? L"TimeAndBar" : std::wstring();
}

} // namespace

bool StorageParser::getColumnLayout(ColumnHierarchy& columns, const std::wstring& /*text*/) const
{
    if (!m_loaded)
        return false;
    columns.clear();
    for (const ShownMetric& metric : m_shown) {
        std::vector<std::wstring> parts = naming::split(metric.path);
        std::vector<std::wstring> names = parts;
        names[0] += std::wstring(1, naming::kSeparator) + naming::kSelfTime;
        std::vector<int> kinds(parts.size(), 0);
        kinds[0] = Column::KIND_SELF_TIME;
        const std::vector<std::wstring> formats(parts.size(), defaultFormat(metric.fieldType));
        if (!m_differenceMode || !metric.leaf || parts.size() == 1)
            columns.insertColumn(columns.getColumnCount(), parts, names, metric.fieldType, formats, Column::ADD_NEW,
                                 naming::columnName(metric.path, -1), true, kinds);
        if (!m_differenceMode || !metric.leaf)
            continue;
        // In difference mode each leaf metric shows as one column per result, below its parent
        // (a top-level leaf below its own column).
        for (int r = 0; r < 2; ++r) {
            std::vector<std::wstring> resultParts = parts;
            std::vector<std::wstring> resultNames = names;
            std::vector<int> resultKinds = kinds;
            const std::wstring leaf = parts.back() + std::wstring(1, naming::kSeparator) + naming::resultDesignation(r);
            if (parts.size() == 1) {
                resultParts.push_back(leaf);
                resultNames.push_back(leaf);
                resultKinds.push_back(0);
            } else {
                resultParts.back() = leaf;
                resultNames.back() = leaf;
            }
            resultKinds.back() = r == 0 ? Column::KIND_FIRST_RESULT : Column::KIND_SECOND_RESULT;
            columns.insertColumn(columns.getColumnCount(), resultParts, resultNames, metric.fieldType,
                                 std::vector<std::wstring>(resultParts.size(), defaultFormat(metric.fieldType)),
                                 Column::ADD_NEW, naming::columnName(metric.path, r), true, resultKinds);
        }
    }
    columns.prepareIndices(false);
    return !columns.empty();
}

bool StorageParser::getDoiInfo(std::vector<ColExpansionLevel>& levels, std::wstring& first, std::wstring& second,
                               int columnType) const
{
    int depth = -1;
    for (const ShownMetric& m : m_shown)
        if (m.leaf && m.fieldType == columnType && (depth < 0 || m.depth < depth))
            depth = m.depth;
    if (depth < 0)
        return false;
    levels.assign(std::size_t(depth) + 1, ColExpansionLevel{});
    for (ColExpansionLevel& level : levels) {
        level.m_attributeTableToUse = L"metrics";
        level.m_attributeColumnToDisplay = L"name";
    }
    first = m_viewpointName;
    second = m_differenceMode ? L"difference" : L"";
    return true;
}

} // namespace vantri_1_4
