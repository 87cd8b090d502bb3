/*
 * Scripted fakes of the data-view and query interfaces for the layout tests. Each fake logs a
 * readable line to the shared ProviderScript journal for every call it serves. It answers with the
 * code the script holds and hands out the record sets the script holds. Objects flow in a chain:
 * the provider creates a view, and a view gives the base record set. The record-set provider
 * creates a query, a query creates levels and filters, and execute gives the metrics record set.
 * Targets hand out whatever objects the test assigned to them and log each lookup under their own
 * name.
 */
#include "layout/layout_fakes.h"

#include <algorithm>

#include "quor/result_codes.h"
#include "sova/strings.h"

namespace brisel_test {

using namespace quor4_2;

namespace {

std::string utf8(const wchar_t* text)
{
    // A null text is logged as "null", so a missing argument still shows up as a distinct word in
    // the journal.
    return text ? SOVA_2_9::strings::utf16_to_utf8(text) : "null";
}

// "i<n>" for an integer, "s<text>" for a wide text.
std::string valueText(const olmix2::variant_t& value)
{
    // The integer check comes first, so an integer is written as "i16" and a text as "sline 1".
    if (value.isInteger())
        return "i" + std::to_string(value.asInt64());
    if (value.wide())
        return "s" + utf8(value.wide());
    // Values that are neither integer nor text log as "?".
    return "?";
}

class FakeField : public olmix2::ref_counter_t<IField> {
public:
    FakeField(sptr_t<const IRecordSet> owner, const FakeRecordSet::Column& column)
        : m_owner(std::move(owner)), m_column(column)
    {
        m_properties.put(kFieldNameProperty, column.name);
        m_properties.put(kFieldTypeProperty, std::int32_t(column.type));
    }
    const olmix2::variant_bag_t& getProperties() const override { return m_properties; }
    olmix2::variant_t getValue(std::size_t record) const override
    {
        // A record past the end of this column yields a default variant instead of indexing out of
        // range.
        return record < m_column.values.size() ? m_column.values[record] : olmix2::variant_t();
    }

private:
    sptr_t<const IRecordSet> m_owner; // keeps the column alive
    // This refers into the owner's column vector, so it is only valid while m_owner holds that
    // record set.
    const FakeRecordSet::Column& m_column;
    olmix2::variant_bag_t m_properties;
};

class FakeView : public olmix2::ref_counter_t<IGranularityView>, public Tracked {
public:
    explicit FakeView(ProviderScript& script) : Tracked(script) {}
    int init(const olmix2::variant_bag_t& properties) override
    {
        olmix2::notype_ptr_t progress;
        // The journal says "progress" only when the property is present and holds a non-null
        // pointer.
        const bool typed = properties.get(kProgressProperty, progress) && progress.get();
        m_script.calls.push_back(std::string("view.init") + (typed ? " progress" : " no-progress"));
        return m_script.viewInit;
    }
    int getRecordSet(sptr_t<IRecordSet>& out) override
    {
        m_script.calls.push_back("view.getRecordSet");
        // The base records are handed out only on a success code, so a test that scripts a failure
        // also sees a null record set.
        out = isSuccess(m_script.getRecordSet) ? m_script.base : nullptr;
        return m_script.getRecordSet;
    }
};

class FakeLevel : public olmix2::ref_counter_t<IQueryLevel>, public Tracked {
public:
    explicit FakeLevel(ProviderScript& script) : Tracked(script) {}
    int addField(const wchar_t* name, const wchar_t* value, bool flag) override
    {
        m_script.calls.push_back("addField " + utf8(name) + " " + utf8(value) + " " + std::to_string(flag));
        return QR_OK;
    }
};

class FakeFilter : public olmix2::ref_counter_t<IQueryFilter>, public Tracked {
public:
    explicit FakeFilter(ProviderScript& script) : Tracked(script) {}
    int addCondition(const wchar_t* field, const olmix2::variant_t& value, bool flag) override
    {
        m_script.calls.push_back("addCondition " + utf8(field) + " = " + valueText(value) + " " + std::to_string(flag));
        return QR_OK;
    }
};

class FakeQuery : public olmix2::ref_counter_t<IRecordSetQuery>, public Tracked {
public:
    explicit FakeQuery(ProviderScript& script) : Tracked(script) {}
    int setDataPath(const wchar_t* path) override
    {
        m_script.calls.push_back("setDataPath " + utf8(path));
        return QR_OK;
    }
    int addLevel(sptr_t<IQueryLevel>& level, const wchar_t* path, int flags) override
    {
        m_script.calls.push_back("addLevel " + utf8(path) + " " + std::to_string(flags));
        // The level always succeeds; its own calls go to the same journal.
        level = new FakeLevel(m_script);
        return QR_OK;
    }
    int createFilter(sptr_t<IQueryFilter>& filter, const wchar_t* name) override
    {
        m_script.calls.push_back("createFilter " + utf8(name));
        // The filter is handed out even when the scripted code is a failure, so every path has to
        // release it.
        filter = new FakeFilter(m_script);
        return m_script.createFilter;
    }
    int execute(sptr_t<IRecordSet>& out, sptr_t<IProgress> progress, bool flag) override
    {
        // std::to_string gets the bool promoted to int, so a call with a progress object and flag
        // true logs "execute progress 1".
        m_script.calls.push_back(std::string("execute") + (progress ? " progress " : " no-progress ") +
                                 std::to_string(flag));
        // Whether records come back does not depend on the execute code, so a test can combine a
        // success code with no records, or a failure with records.
        out = m_script.executeGivesRecords ? m_script.metrics : nullptr;
        return m_script.execute;
    }
};

} // namespace

std::vector<std::string> ProviderScript::callsFrom(const std::string& prefix) const
{
    // An empty prefix matches the first call, so "" returns the whole journal.
    const auto first =
        std::find_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); });
    // When nothing matches, first is calls.end() and the result is empty.
    return std::vector<std::string>(first, calls.end());
}

bool ProviderScript::called(const std::string& prefix) const
{
    return !callsFrom(prefix).empty();
}

FakeRecordSet::FakeRecordSet(std::vector<Column> columns) : m_columns(std::move(columns)) {}

sptr_t<IField> FakeRecordSet::getField(std::size_t index) const
{
    if (index >= m_columns.size())
        return nullptr;
    // The field takes a reference on this record set, so the column it points into stays alive
    // while the field lives.
    return sptr_t<IField>(new FakeField(sptr_t<const IRecordSet>(this), m_columns[index]));
}

std::size_t FakeRecordSet::getRecordCount() const
{
    // The first column's length is the record count; with no columns the count is 0.
    return m_columns.empty() ? 0 : m_columns.front().values.size();
}

sptr_t<IRecordSet> instructionRecords()
{
    return sptr_t<IRecordSet>(new FakeRecordSet({{L"rva", FT_INTEGER, {std::uint64_t(0x10), std::uint64_t(0x12)}},
                                                 {L"size", FT_INTEGER, {std::uint64_t(2), std::uint64_t(4)}}}));
}

sptr_t<IRecordSet> metricRecords()
{
    return sptr_t<IRecordSet>(new FakeRecordSet(
        {{L"rva", FT_INTEGER, {std::uint64_t(0x10), std::uint64_t(0x14)}}, {L"CPUTime", FT_TIME, {1.0, 3.0}}}));
}

sptr_t<IRecordSet> lineRecords(int count)
{
    FakeRecordSet::Column lines{L"line", FT_INTEGER, {}};
    FakeRecordSet::Column texts{L"text", FT_TEXT, {}};
    for (int i = 1; i <= count; ++i) {
        lines.values.emplace_back(std::uint64_t(i));
        texts.values.emplace_back(L"line " + std::to_wstring(i));
    }
    return sptr_t<IRecordSet>(new FakeRecordSet({lines, texts}));
}

int FakeDataProvider::createView(sptr_t<IGranularityView>& view, const wchar_t* granularityPath)
{
    m_script.calls.push_back("createView " + utf8(granularityPath));
    // A view is handed out whatever the scripted code is.
    view = new FakeView(m_script);
    return m_script.createView;
}

int FakeRecordSetProvider::createQuery(sptr_t<IRecordSetQuery>& query, const wchar_t* name)
{
    m_script.calls.push_back("createQuery " + utf8(name));
    query = new FakeQuery(m_script);
    return m_script.createQuery;
}

int FakeModuleInstance::getModuleFile(sptr_t<IFileEntry>& file) const
{
    m_script.calls.push_back("module.getModuleFile");
    file = m_file;
    // A module without a file answers QR_TARGET_NOT_FOUND with a null file.
    return file ? QR_OK : QR_TARGET_NOT_FOUND;
}

bool FakeSourceLocation::getLine(std::uint64_t& line) const
{
    // With no line set, the output is left untouched and false is returned.
    if (!m_line)
        return false;
    line = *m_line;
    return true;
}

bool FakeCodeLocation::getAddress(std::uint64_t& address) const
{
    if (!m_address)
        return false;
    address = *m_address;
    return true;
}

bool FakeFunction::getSourceSize(std::uint64_t& lines) const
{
    if (!m_size)
        return false;
    lines = *m_size;
    return true;
}

int FakeFunctionInstance::getFunction(sptr_t<IFunction>& function) const
{
    function = m_function;
    return function ? QR_OK : QR_TARGET_NOT_FOUND;
}

// Every call clears the output and answers not found, so layouts are tested only on the path with
// no code ranges.
int FakeFunctionInstance::getFirstCodeRange(sptr_t<ICodeRange>& range) const
{
    range = nullptr;
    return QR_TARGET_NOT_FOUND;
}

template <class T> int ScriptedTarget::answer(const char* operation, const sptr_t<T>& held, sptr_t<T>& out) const
{
    // For example, target1 asked for its source location logs "target1.getSourceLocation".
    m_script.calls.push_back(m_name + "." + operation);
    out = held;
    // A member the test left null gives QR_TARGET_NOT_FOUND along with a null output.
    return held ? QR_OK : QR_TARGET_NOT_FOUND;
}

int ScriptedTarget::getCodeLocation(sptr_t<ICodeLocation>& location) const
{
    return answer("getCodeLocation", codeLocation, location);
}

int ScriptedTarget::getSourceLocation(sptr_t<ISourceLocation>& location) const
{
    return answer("getSourceLocation", sourceLocation, location);
}

int ScriptedTarget::getFunctionInstance(sptr_t<IFunctionInstance>& out) const
{
    return answer("getFunctionInstance", instance, out);
}

int ScriptedTarget::getSourceFile(sptr_t<IFileEntry>& file) const
{
    return answer("getSourceFile", sourceFile, file);
}

int ScriptedTarget::getModuleInstance(sptr_t<IModuleInstance>& out) const
{
    return answer("getModuleInstance", module, out);
}

} // namespace brisel_test
