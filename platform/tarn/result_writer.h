// Writes a result: creates result.db in a result directory through the engine's own schema, with
// every value bound as a parameter and all rows in one transaction. brisel-make-result and the
// test fixtures use it. The file appears under its final name only when commit() succeeds, so a
// reader never sees half a result.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tarn/records.h"
#include "tarn/status.h"

namespace tnb_1_18::detail {
class Connection;
}

namespace tarn_1_18 {

class ResultWriter {
public:
    struct MetricDefinition {
        std::wstring name; // internal name: unique, not empty, no ":"
        std::wstring displayName;
        header_type_t headerType = HT_COUNT;
        value_type_t valueType = VT_INTEGER;
        std::int64_t parentId = 0; // 0 at the top; siblings keep the order they are added in
        std::optional<Rgb> colour;
    };

    ResultWriter();
    // Drops an uncommitted result, leaving the directory as create() found it.
    ~ResultWriter();
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // Creates the directory when needed; TN_ALREADY_EXISTS when it already holds a result.db.
    status_t create(const std::wstring& directory, const std::wstring& displayName);

    // Each add answers the new id (0 for the calls that do not make one). After the first failure
    // every call does nothing and answers 0; status() and errorText() tell what went wrong, and
    // commit() answers the same status.
    std::int64_t addMetric(const MetricDefinition& metric);
    std::int64_t addModule(const std::wstring& name, const std::wstring& path);
    std::int64_t addSourceFile(const std::wstring& name, const std::wstring& path,
                               const std::optional<std::wstring>& text = std::nullopt);
    // sourceFileId, startLine and lineCount may be 0 when unknown.
    std::int64_t addFunction(const std::wstring& name, std::int64_t sourceFileId, std::uint64_t startLine,
                             std::uint64_t lineCount);
    std::int64_t addFunctionInstance(std::int64_t functionId, std::int64_t moduleId);
    void addCodeRange(std::int64_t functionInstanceId, const CodeRange& range);
    void addInstruction(const Instruction& instruction);
    std::int64_t addThread(std::int64_t osId, const std::wstring& name);
    // Integer metrics take whole non-negative values; real metrics any finite value. Samples go to
    // leaf metrics: a parent metric's value is the sum of its sub-metrics.
    void addSample(std::int64_t threadId, std::int64_t moduleId, std::uint64_t rva, std::int64_t metricId,
                   double value);

    // Resolves each sample to the instruction that holds its address, builds the indexes and the
    // stored sums, commits and gives the file its final name.
    status_t commit();

    status_t status() const noexcept { return m_status; }
    const std::wstring& errorText() const noexcept { return m_errorText; }

private:
    bool usable();
    bool fail(status_t status, const std::wstring& what);
    bool failFromDatabase(status_t status, const std::wstring& what);
    // Runs one insert with the binder's parameters; answers the new row id, or 0 after a failure.
    template <class Binder> std::int64_t insert(const char* sql, const wchar_t* what, Binder bind);
    void abandon() noexcept;

    std::unique_ptr<tnb_1_18::detail::Connection> m_db;
    std::string m_partialPath;
    std::string m_finalPath;
    std::wstring m_displayName;
    status_t m_status = TN_INVALID_ARGUMENT;
    std::wstring m_errorText = L"create() was not called";
    std::map<std::int64_t, value_type_t> m_metricTypes;
    std::map<std::int64_t, int> m_nextPosition; // per parent id
};

} // namespace tarn_1_18
