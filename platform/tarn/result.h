// One profiling result of the analysis engine, opened read-only from its directory. The host loads
// results and hands them to the module; the data-view provider reads metrics, functions,
// instructions and grouped metric sums from them, the grid models display names and colours.
// Every member may be called from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/database.h"
#include "tarn/metric_query.h"
#include "tarn/records.h"
#include "tarn/status.h"

struct sqlite3_stmt;

namespace tarn_1_18 {

class Result {
public:
    // Opens directory/result.db; on failure out stays null and the code says why.
    static status_t open(const std::wstring& directory, std::unique_ptr<Result>& out);
    ~Result();
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    const tnb_1_18::Database* get_database() const { return m_database.get(); }
    const std::wstring& getDirectory() const { return m_directory; }
    // The name stored with the result, else the name of its directory.
    const std::wstring& getDisplayName() const { return m_displayName; }

    // Metrics in depth-first tree order (a parent before its children, siblings in their order).
    const std::vector<Metric>& getMetrics() const { return m_metrics; }
    // By internal name, or by path ("CPUTime:SpinTime"); null when unknown.
    const Metric* findMetric(const std::wstring& nameOrPath) const;
    const Metric* findMetricById(std::int64_t id) const;
    // The metric's display name with "\" and ":" escaped by "\", so that it can stand as one part
    // of a ":"-separated caption; empty when the result has no such metric.
    tnb_1_18::string get_escaped_tarn_display_name(const tnb_1_18::string& internalName) const;

    const std::vector<Module>& getModules() const { return m_modules; }
    const Module* findModule(std::int64_t id) const;
    const std::vector<SourceFile>& getSourceFiles() const { return m_sourceFiles; }
    const SourceFile* findSourceFile(std::int64_t id) const;
    // The file recorded under exactly this path, or null.
    const SourceFile* findSourceFileByPath(const std::wstring& path) const;
    // The text stored in the result; TN_NOT_FOUND when the file is unknown or has no stored text.
    status_t getSourceText(std::int64_t sourceFileId, std::wstring& text) const;
    // The same text as the UTF-8 the result stores, read straight into the array.
    status_t getSourceText(std::int64_t sourceFileId, Array<char>& utf8) const;
    const std::vector<ThreadInfo>& getThreads() const { return m_threads; }

    status_t getFunctionInstance(std::int64_t id, FunctionInstance& out) const;
    // Every instance of functions of that name, ascending by id; empty (and TN_OK) when none.
    status_t findFunctionInstances(const std::wstring& functionName, std::vector<FunctionInstance>& out,
                                   const cancel_check_t& cancel = {}) const;
    // The instance whose code ranges hold the address; TN_NOT_FOUND when none does.
    status_t findFunctionInstanceAt(std::int64_t moduleId, std::uint64_t rva, FunctionInstance& out) const;
    // Of the instructions with a line of the file from 1 to line, the first (by module, then
    // address) of the greatest such line: where code for that line starts, or for the nearest line
    // above it. From the index by line, without reading the file's other instructions.
    // TN_NOT_FOUND when no instruction has such a line.
    status_t findInstructionForLine(std::int64_t sourceFileId, std::uint64_t line, std::int64_t& moduleId,
                                    std::uint64_t& rva, const cancel_check_t& cancel = {}) const;
    // The instructions that start inside the range, ascending by address.
    status_t getInstructions(const CodeRange& range, std::vector<Instruction>& out,
                             const cancel_check_t& cancel = {}) const;
    // The same instructions one at a time, without a record each: text and label as UTF-8 that
    // lives until the visitor returns (an empty label is none). The count, when asked for, comes
    // first, so a caller can size its storage once.
    struct InstructionRow {
        std::uint64_t rva = 0;
        std::uint32_t size = 0;
        std::string_view text;
        std::string_view label;
        std::optional<std::uint64_t> jumpTarget;
        std::int64_t sourceFileId = 0; // 0: no line information
        std::uint64_t line = 0;        // 0: no line information
    };
    status_t countInstructions(const CodeRange& range, std::size_t& count) const;
    status_t visitInstructions(const CodeRange& range, const std::function<void(const InstructionRow&)>& visit,
                               const cancel_check_t& cancel = {}) const;
    // A code range cut into pieces of about equal span, each with the number of its instructions,
    // for visitInstructionPieces: one piece, counted on this thread, for a range short enough to
    // read in one go; a long one's pieces are counted side by side on the worker threads.
    struct InstructionPiece {
        CodeRange range;
        std::size_t count = 0;
    };
    status_t splitInstructions(const CodeRange& range, std::vector<InstructionPiece>& out,
                               const cancel_check_t& cancel = {}) const;
    // The instructions of the pieces, each piece's ascending by address: visit(i, row) for a row
    // of piece i. Several pieces are read side by side on the worker threads, so visits of
    // different pieces run at the same time; a single piece is read on the calling thread.
    status_t visitInstructionPieces(std::span<const InstructionPiece> pieces,
                                    const std::function<void(std::size_t, const InstructionRow&)>& visit,
                                    const cancel_check_t& cancel = {}) const;
    // Whether an instruction that starts inside the range has a line of the source file.
    status_t hasLineOf(const CodeRange& range, std::int64_t sourceFileId, bool& out) const;

    // Metric sums grouped as the query asks. A sample counts for the instruction whose bytes hold
    // its address, so a sample in the middle of a multi-byte instruction counts for that one.
    status_t queryMetrics(const MetricQuery& query, GroupedMetrics& out, const cancel_check_t& cancel = {}) const;
    // The same sums as one flat table, without an allocation per row: for callers that copy them
    // on cell by cell.
    status_t queryMetrics(const MetricQuery& query, GroupedMetricTable& out, const cancel_check_t& cancel = {}) const;
    // The same sums in typed columns: the form the others are made from, and the cheapest.
    status_t queryMetrics(const MetricQuery& query, GroupedMetricColumns& out, const cancel_check_t& cancel = {}) const;

private:
    Result() = default;
    status_t load();
    // Runs read(i) for i in [0, count) on the worker threads, each with its connection's file
    // mapped (see the definition for how the pieces are dealt out); answers the first piece's
    // status that is not TN_OK, in piece order, else TN_OK.
    status_t readSideBySide(std::size_t count, const std::function<status_t(std::size_t)>& read) const;
    status_t loadMetrics(tnb_1_18::detail::Connection& connection);
    status_t loadFunctionInstance(tnb_1_18::detail::Connection& connection, std::int64_t id,
                                  FunctionInstance& out) const;
    tnb_1_18::detail::Connection* connection(status_t& status) const;
    // The readers of the grouped metric queries.
    struct SumsReader;
    // The calling thread's connection and its cached statement for sql, unless the cancel check
    // fires first.
    status_t prepare(const char* sql, const cancel_check_t& cancel, tnb_1_18::detail::Connection*& db,
                     sqlite3_stmt*& stmt) const;

    std::unique_ptr<tnb_1_18::Database> m_database;
    std::wstring m_directory;
    std::wstring m_displayName;
    // Loaded at open and never changed, so concurrent readers need no lock.
    std::vector<Metric> m_metrics;
    std::vector<Module> m_modules;
    std::vector<SourceFile> m_sourceFiles;
    std::vector<ThreadInfo> m_threads;
};

} // namespace tarn_1_18
