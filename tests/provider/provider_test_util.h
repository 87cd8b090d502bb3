// Helpers of the provider tests: targets and property bags made the way the configuration makes
// them, and record sets rendered as text so that whole answers compare in one expectation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "olmix/type_registry.h"
#include "quor/aggregated_rs.h"
#include "quor/factory.h"
#include "quor/field_naming.h"
#include "quor/table.h"
#include "sova/strings.h"
#include "support/provider_fixture.h"

namespace brisel_test {

using olmix2::sptr_t;

// Converts with the string library's UTF-16 to UTF-8 routine, so wide names and texts can go into
// expectation messages, SCOPED_TRACE and the text rows.
inline std::string utf8(const std::wstring& text)
{
    return SOVA_2_9::strings::utf16_to_utf8(text);
}

// A record set of integer keys and one count field, for keys no engine query would give: in
// variants, which take the general linking, or in typed columns, as the provider's queries build
// them.
inline sptr_t<quor4_2::IRecordSet> keyed(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& rows)
{
    using namespace quor4_2;
    // Both columns are filled in variants only, with no storage kind set, so this record set goes
    // through the general linking and not the typed one.
    auto table = std::make_shared<detail::Table>();
    table->columns = {{L"rva", FT_INTEGER, {}}, {L"Count", FT_COUNT, {}}};
    for (const auto& [key, value] : rows) {
        table->columns[0].values.emplace_back(key);
        table->columns[1].values.emplace_back(value);
    }
    table->recordCount = rows.size();
    return detail::makeRecordSet(table);
}

inline sptr_t<quor4_2::IRecordSet> keyedTyped(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& rows)
{
    using namespace quor4_2;
    auto table = std::make_shared<detail::Table>();
    // Same keys and values as keyed, but every column is switched to integer storage and filled
    // through integers, as the provider's own queries build their tables.
    table->columns = {{L"rva", FT_INTEGER}, {L"Count", FT_COUNT}};
    for (auto& column : table->columns)
        column.storage = detail::ST_INTEGERS;
    for (const auto& [key, value] : rows) {
        table->columns[0].integers.push_back(key);
        table->columns[1].integers.push_back(value);
    }
    table->recordCount = rows.size();
    return detail::makeRecordSet(table);
}

// A view of instructions at the given addresses and sizes, typed as the provider builds them or
// in variants.
inline sptr_t<quor4_2::IRecordSet>
instructionsAt(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& startsAndSizes, bool typed)
{
    // The start goes in as the key and the size as the count, so a view of instructions is just a
    // keyed record set of two integer fields.
    return typed ? keyedTyped(startsAndSizes) : keyed(startsAndSizes);
}

// "u<n>" unsigned 64-bit, "d<x>" double, "s<text>" wide text, "-" empty.
inline std::string cell(const olmix2::variant_t& value)
{
    std::ostringstream out;
    // Emptiness is checked before the tag, so a cell with no value reads "-" whatever its type;
    // unsigned 4096 reads "u4096", double 0.75 reads "d0.75" with the stream's default precision,
    // and any other tag reads "?" and its number.
    if (value.isEmpty())
        out << "-";
    else if (value.tag() == olmix2::VT_U64)
        out << "u" << value.asUInt64();
    else if (value.tag() == olmix2::VT_DOUBLE)
        out << "d" << value.asDouble();
    else if (value.wide())
        out << "s" << utf8(value.wide());
    else
        out << "?" << int(value.tag());
    return out.str();
}

inline std::vector<std::string> rows(const sptr_t<quor4_2::IRecordSet>& records)
{
    // A null record set renders as no lines, so a failed query compares equal to an empty
    // expectation.
    std::vector<std::string> lines;
    if (!records)
        return lines;
    // Every field is fetched once before the records are walked, then each record becomes its
    // cells joined by single spaces, e.g. "u4096 d0.5 d0.5 - -".
    std::vector<sptr_t<quor4_2::IField>> fields;
    for (std::size_t f = 0; f < records->getFieldCount(); ++f)
        fields.push_back(records->getField(f));
    for (std::size_t r = 0; r < records->getRecordCount(); ++r) {
        std::string line;
        for (std::size_t f = 0; f < fields.size(); ++f)
            line += (f ? " " : "") + cell(fields[f]->getValue(r));
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> fieldNames(const sptr_t<quor4_2::IRecordSet>& records)
{
    // The null check sits in the loop condition, so a null record set gives an empty list of
    // names.
    std::vector<std::string> names;
    for (std::size_t f = 0; records && f < records->getFieldCount(); ++f)
        names.push_back(utf8(records->getField(f)->getProperties().getText(quor4_2::kFieldNameProperty)));
    return names;
}

inline int fieldType(const sptr_t<quor4_2::IRecordSet>& records, std::size_t field)
{
    const auto held = records->getField(field);
    const olmix2::variant_t* type = held->getProperties().find(quor4_2::kFieldTypeProperty);
    // -100 stands for a field whose properties have no type entry, so a missing type fails an
    // expectation of any FT_ value.
    return type ? int(type->asInt64()) : -100;
}

// Registers the provider's type names for the test, as the module does when it loads.
class TypeNames {
public:
    // Both names are registered for as long as this object lives; bag tags its pointers with these
    // ids.
    TypeNames()
        : m_target(olmix2::register_type(quor4_2::kTargetTypeName, false)),
          m_progress(olmix2::register_type(quor4_2::kProgressTypeName, false))
    {
    }
    ~TypeNames()
    {
        // Deregisters in the reverse order of registration.
        olmix2::deregister_dyncreate_type(m_progress);
        olmix2::deregister_dyncreate_type(m_target);
    }
    unsigned target() const { return m_target; }
    unsigned progress() const { return m_progress; }

private:
    unsigned m_target;
    unsigned m_progress;
};

class ProviderCase : public ProviderTest {
protected:
    // Each call asks createQUORPerfFactory for the factory and hands back a reference to it.
    quor4_2::QUORPerfFactory& factory() { return *quor4_2::createQUORPerfFactory(); }

    sptr_t<quor4_2::ITarget> target(const tarn_1_18::Result& result, const std::wstring& path,
                                    const std::wstring& filter = L"")
    {
        sptr_t<quor4_2::ITarget> out;
        // The path goes in as both the first and second text; the filter text is the selection
        // filter's name, e.g. "lumtar_selection_filter_q1". On failure the code is reported with
        // the path, and out is still returned.
        const int code = factory().createTarget(out, path.c_str(), path.c_str(), L"lumtar_selection_filter",
                                                filter.c_str(), &result);
        EXPECT_EQ(code, quor4_2::QR_OK) << utf8(path);
        return out;
    }

    olmix2::variant_bag_t bag(const sptr_t<quor4_2::ITarget>& t, const sptr_t<quor4_2::IProgress>& progress = nullptr)
    {
        olmix2::variant_bag_t properties;
        // The progress entry is put only when a progress is given; target, result directory and
        // client name are always put.
        if (progress)
            properties.put(quor4_2::kProgressProperty, olmix2::notype_ptr_t(progress.get(), m_types.progress()));
        properties.put(quor4_2::kTargetProperty, olmix2::notype_ptr_t(t.get(), m_types.target()));
        properties.put(quor4_2::kResultDirProperty, std::wstring(L"/results/r1"));
        properties.put(quor4_2::kClientNameProperty, std::wstring(L"quor.7"));
        return properties;
    }

    sptr_t<quor4_2::IDataProvider> provider(const sptr_t<quor4_2::ITarget>& t)
    {
        sptr_t<quor4_2::IDataProvider> out;
        EXPECT_EQ(factory().createDataProvider(out, bag(t)), quor4_2::QR_OK);
        return out;
    }

    // The records of a view, or null with the code in *code.
    sptr_t<quor4_2::IRecordSet> view(const sptr_t<quor4_2::ITarget>& t, const wchar_t* granularity, int* code = nullptr)
    {
        sptr_t<quor4_2::IGranularityView> v;
        // The creation code is written out before the null check, so a caller asking for it learns
        // why no records came back.
        const int created = provider(t)->createView(v, granularity);
        if (code)
            *code = created;
        sptr_t<quor4_2::IRecordSet> records;
        if (!v)
            return records;
        // The view is initialised with a bag of its own that carries a fresh TestProgress.
        EXPECT_EQ(v->init(bag(t, sptr_t<quor4_2::IProgress>(new TestProgress))), quor4_2::QR_OK);
        EXPECT_EQ(v->getRecordSet(records), quor4_2::QR_OK);
        return records;
    }

    sptr_t<quor4_2::IRecordSetProvider> recordSets(const tarn_1_18::Result* second = nullptr,
                                                   const tarn_1_18::tn_profile_query& query = {})
    {
        sptr_t<quor4_2::IRecordSetProvider> out;
        // With no second result the provider answers one result; with one it merges both, one
        // field per metric and result.
        EXPECT_EQ(factory().createRecordSetProvider(out, query, m_first.get(), second), quor4_2::QR_OK);
        return out;
    }

    struct Condition {
        std::wstring field;
        olmix2::variant_t value;
    };

    // One query as the layouts put it together; the code of execute in *code.
    sptr_t<quor4_2::IRecordSet> query(const sptr_t<quor4_2::IRecordSetProvider>& provider, const wchar_t* dataPath,
                                      const wchar_t* level, const wchar_t* key,
                                      const std::vector<Condition>& conditions, const wchar_t* filterName = nullptr,
                                      sptr_t<quor4_2::IProgress> progress = nullptr, int* code = nullptr)
    {
        sptr_t<quor4_2::IRecordSetQuery> q;
        // isSuccess rather than QR_OK, so any success code from createQuery is accepted.
        EXPECT_TRUE(quor4_2::isSuccess(provider->createQuery(q, nullptr)));
        q->setDataPath(dataPath);
        sptr_t<quor4_2::IQueryLevel> l;
        EXPECT_EQ(q->addLevel(l, level, 0), quor4_2::QR_OK);
        // The key field goes on level 0; every query here has exactly this one level.
        EXPECT_EQ(l->addField(key, L"placeholder", true), quor4_2::QR_OK);
        // A filter is created only when a filter is named or conditions are given; with conditions
        // and no name, createFilter gets null.
        if (filterName || !conditions.empty()) {
            sptr_t<quor4_2::IQueryFilter> f;
            EXPECT_EQ(q->createFilter(f, filterName), quor4_2::QR_OK);
            for (const Condition& c : conditions)
                EXPECT_EQ(f->addCondition(c.field.c_str(), c.value, true), quor4_2::QR_OK);
        }
        sptr_t<quor4_2::IRecordSet> out;
        // Without a progress of its own the query polls a fresh TestProgress; when code is asked
        // for, no expectation is made, so tests can check failure codes.
        const int executed = q->execute(out, progress ? progress : sptr_t<quor4_2::IProgress>(new TestProgress), false);
        if (code)
            *code = executed;
        else
            EXPECT_EQ(executed, quor4_2::QR_OK);
        return out;
    }

    TypeNames m_types;
};

} // namespace brisel_test
