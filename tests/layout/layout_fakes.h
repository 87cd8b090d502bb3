// Scripted stand-ins for the data-view provider and its targets, for the layout tests: every call
// the layouts make is written to one journal, every answer code comes from the script, and every
// fake counts itself while it lives, so a test can see that no object outlives its use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sptr.h"
#include "olmix/variant_bag.h"
#include "quor/data_provider.h"
#include "quor/field_naming.h"
#include "quor/query.h"
#include "quor/target.h"

namespace brisel_test {

using olmix2::sptr_t;

// Answers and journal shared by the fakes of one test.
struct ProviderScript {
    int createView = 0;
    int viewInit = 0;
    int getRecordSet = 0;
    int createQuery = 0;
    int createFilter = 0;
    int execute = 0;
    bool executeGivesRecords = true;
    olmix2::variant_bag_t properties;
    sptr_t<quor4_2::IRecordSet> base;    // what the view answers
    sptr_t<quor4_2::IRecordSet> metrics; // what execute answers

    std::vector<std::string> calls;
    int live = 0; // fakes alive

    // The calls from the first one that starts with prefix on ("" when none does).
    std::vector<std::string> callsFrom(const std::string& prefix) const;
    bool called(const std::string& prefix) const;
};

// Counts the fake while it lives.
class Tracked {
public:
    explicit Tracked(ProviderScript& script) : m_script(script) { ++m_script.live; }
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked() { --m_script.live; }

protected:
    ProviderScript& m_script;
};

// A read-only table: each column a field with its name and type.
class FakeRecordSet : public olmix2::ref_counter_t<quor4_2::IRecordSet> {
public:
    struct Column {
        std::wstring name;
        quor4_2::field_type_t type;
        std::vector<olmix2::variant_t> values;
    };
    explicit FakeRecordSet(std::vector<Column> columns);

    std::size_t getFieldCount() const override { return m_columns.size(); }
    sptr_t<quor4_2::IField> getField(std::size_t index) const override;
    std::size_t getRecordCount() const override;

private:
    std::vector<Column> m_columns;
};

// Instructions at 0x10 (2 bytes) and 0x12 (4 bytes); metrics keyed by address with one value.
sptr_t<quor4_2::IRecordSet> instructionRecords();
sptr_t<quor4_2::IRecordSet> metricRecords();
// A source file of that many lines: fields "line" (1-based) and "text".
sptr_t<quor4_2::IRecordSet> lineRecords(int count);

class FakeDataProvider : public olmix2::ref_counter_t<quor4_2::IDataProvider>, public Tracked {
public:
    explicit FakeDataProvider(ProviderScript& script) : Tracked(script) {}
    // Always hands out a view, whatever the code says, so that every path must release it.
    int createView(sptr_t<quor4_2::IGranularityView>& view, const wchar_t* granularityPath) override;
    olmix2::variant_bag_t getProperties() const override { return m_script.properties; }
};

class FakeRecordSetProvider : public olmix2::ref_counter_t<quor4_2::IRecordSetProvider>, public Tracked {
public:
    explicit FakeRecordSetProvider(ProviderScript& script) : Tracked(script) {}
    int createQuery(sptr_t<quor4_2::IRecordSetQuery>& query, const wchar_t* name) override;
};

class FakeFileEntry : public olmix2::ref_counter_t<quor4_2::IFileEntry>, public Tracked {
public:
    FakeFileEntry(ProviderScript& script, std::wstring level, std::int64_t id, std::wstring name, std::wstring path)
        : Tracked(script), m_level(std::move(level)), m_id(id), m_name(std::move(name)), m_path(std::move(path))
    {
    }
    const wchar_t* getLevelPath() const override { return m_level.c_str(); }
    std::int64_t getId() const override { return m_id; }
    const wchar_t* getName() const override { return m_name.c_str(); }
    const wchar_t* getPath() const override { return m_path.c_str(); }

private:
    std::wstring m_level;
    std::int64_t m_id;
    std::wstring m_name;
    std::wstring m_path;
};

class FakeModuleInstance : public olmix2::ref_counter_t<quor4_2::IModuleInstance>, public Tracked {
public:
    FakeModuleInstance(ProviderScript& script, sptr_t<quor4_2::IFileEntry> file)
        : Tracked(script), m_file(std::move(file))
    {
    }
    int getModuleFile(sptr_t<quor4_2::IFileEntry>& file) const override;

private:
    sptr_t<quor4_2::IFileEntry> m_file;
};

class FakeSourceLocation : public olmix2::ref_counter_t<quor4_2::ISourceLocation>, public Tracked {
public:
    // No line: getLine answers false.
    FakeSourceLocation(ProviderScript& script, std::optional<std::uint64_t> line) : Tracked(script), m_line(line) {}
    bool getLine(std::uint64_t& line) const override;

private:
    std::optional<std::uint64_t> m_line;
};

class FakeCodeLocation : public olmix2::ref_counter_t<quor4_2::ICodeLocation>, public Tracked {
public:
    FakeCodeLocation(ProviderScript& script, std::optional<std::uint64_t> address) : Tracked(script), m_address(address)
    {
    }
    bool getAddress(std::uint64_t& address) const override;

private:
    std::optional<std::uint64_t> m_address;
};

class FakeFunction : public olmix2::ref_counter_t<quor4_2::IFunction>, public Tracked {
public:
    // start null: the function has no start location; no size: getSourceSize answers false.
    FakeFunction(ProviderScript& script, sptr_t<FakeSourceLocation> start, std::optional<std::uint64_t> size)
        : Tracked(script), m_start(std::move(start)), m_size(size)
    {
    }
    const wchar_t* getName() const override { return L"f"; }
    const quor4_2::ISourceLocation* getStartLocation() const override { return m_start.get(); }
    bool getSourceSize(std::uint64_t& lines) const override;

private:
    sptr_t<FakeSourceLocation> m_start;
    std::optional<std::uint64_t> m_size;
};

class FakeFunctionInstance : public olmix2::ref_counter_t<quor4_2::IFunctionInstance>, public Tracked {
public:
    FakeFunctionInstance(ProviderScript& script, sptr_t<quor4_2::IFunction> function)
        : Tracked(script), m_function(std::move(function))
    {
    }
    std::int64_t getId() const override { return 1; }
    int getFunction(sptr_t<quor4_2::IFunction>& function) const override;
    int getFirstCodeRange(sptr_t<quor4_2::ICodeRange>& range) const override;

private:
    sptr_t<quor4_2::IFunction> m_function;
};

// A target whose objects the test sets; it writes "<name>.<operation>" to the journal.
class ScriptedTarget : public olmix2::ref_counter_t<quor4_2::ITarget>, public Tracked {
public:
    ScriptedTarget(ProviderScript& script, std::string name) : Tracked(script), m_name(std::move(name)) {}

    std::wstring typeName = quor4_2::kCodeLocationTargetType;
    sptr_t<quor4_2::IFileEntry> sourceFile;
    sptr_t<quor4_2::IModuleInstance> module;
    sptr_t<quor4_2::ICodeLocation> codeLocation;
    sptr_t<quor4_2::ISourceLocation> sourceLocation;
    sptr_t<quor4_2::IFunctionInstance> instance;

    const wchar_t* getSourceFileName() const override { return L"kernels.c"; }
    const wchar_t* getSourceFileIdentity() const override { return nullptr; }
    const wchar_t* getBinaryFileName() const override { return L"demo"; }
    const wchar_t* getBinaryFileIdentity() const override { return nullptr; }
    const wchar_t* getTypeName() const override { return typeName.c_str(); }
    int getCodeLocation(sptr_t<quor4_2::ICodeLocation>& location) const override;
    int getSourceLocation(sptr_t<quor4_2::ISourceLocation>& location) const override;
    int getFunctionInstance(sptr_t<quor4_2::IFunctionInstance>& out) const override;
    int getSourceFile(sptr_t<quor4_2::IFileEntry>& file) const override;
    int getModuleInstance(sptr_t<quor4_2::IModuleInstance>& out) const override;

private:
    template <class T> int answer(const char* operation, const sptr_t<T>& held, sptr_t<T>& out) const;
    std::string m_name;
};

} // namespace brisel_test
