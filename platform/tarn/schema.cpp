#include "tarn/schema.h"

namespace tnb_1_18::schema {

// Relative addresses are stored as SQLite integers and must stay below 2^63.
// samples.insn_rva is the start of the instruction that holds samples.rva (NULL when none does);
// the writer resolves it once, so "sums per instruction" and "sums per line" of a code range are
// each one GROUP BY over the samples_by_place index instead of a range join per sample.
const char* tablesSql()
{
    return R"sql(
CREATE TABLE meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE metrics (
    id INTEGER PRIMARY KEY,
    parent_id INTEGER REFERENCES metrics(id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL UNIQUE,
    display_name TEXT NOT NULL,
    header_type INTEGER NOT NULL,
    value_type INTEGER NOT NULL,
    color INTEGER
);
CREATE TABLE modules (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    path TEXT NOT NULL
);
CREATE TABLE source_files (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    text TEXT
);
CREATE TABLE functions (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    source_file_id INTEGER REFERENCES source_files(id),
    start_line INTEGER,
    line_count INTEGER
);
CREATE TABLE function_instances (
    id INTEGER PRIMARY KEY,
    function_id INTEGER NOT NULL REFERENCES functions(id),
    module_id INTEGER NOT NULL REFERENCES modules(id)
);
CREATE TABLE code_ranges (
    function_instance_id INTEGER NOT NULL REFERENCES function_instances(id),
    module_id INTEGER NOT NULL REFERENCES modules(id),
    start_rva INTEGER NOT NULL,
    end_rva INTEGER NOT NULL,
    CHECK (start_rva < end_rva)
);
CREATE TABLE instructions (
    module_id INTEGER NOT NULL REFERENCES modules(id),
    rva INTEGER NOT NULL,
    size INTEGER NOT NULL CHECK (size > 0),
    text TEXT NOT NULL,
    label TEXT,
    jump_target INTEGER,
    source_file_id INTEGER REFERENCES source_files(id),
    line INTEGER,
    PRIMARY KEY (module_id, rva)
) WITHOUT ROWID;
CREATE TABLE threads (
    id INTEGER PRIMARY KEY,
    os_id INTEGER NOT NULL,
    name TEXT NOT NULL
);
CREATE TABLE samples (
    thread_id INTEGER NOT NULL REFERENCES threads(id),
    module_id INTEGER NOT NULL REFERENCES modules(id),
    rva INTEGER NOT NULL,
    insn_rva INTEGER,
    metric_id INTEGER NOT NULL REFERENCES metrics(id),
    value NOT NULL
);
)sql";
}

const char* indexesSql()
{
    return R"sql(
CREATE INDEX metrics_by_parent ON metrics(parent_id, position);
CREATE INDEX functions_by_name ON functions(name);
CREATE INDEX function_instances_by_function ON function_instances(function_id);
CREATE INDEX code_ranges_by_instance ON code_ranges(function_instance_id, start_rva);
CREATE INDEX code_ranges_by_place ON code_ranges(module_id, start_rva);
CREATE INDEX instructions_by_line ON instructions(source_file_id, line, module_id, rva);
CREATE INDEX samples_by_place ON samples(module_id, insn_rva, metric_id, thread_id, value);
)sql";
}

const std::vector<TableColumns>& requiredTables()
{
    static const std::vector<TableColumns> tables = {
        {"meta", {"key", "value"}},
        {"metrics", {"id", "parent_id", "position", "name", "display_name", "header_type", "value_type", "color"}},
        {"modules", {"id", "name", "path"}},
        {"source_files", {"id", "name", "path", "text"}},
        {"functions", {"id", "name", "source_file_id", "start_line", "line_count"}},
        {"function_instances", {"id", "function_id", "module_id"}},
        {"code_ranges", {"function_instance_id", "module_id", "start_rva", "end_rva"}},
        {"instructions", {"module_id", "rva", "size", "text", "label", "jump_target", "source_file_id", "line"}},
        {"threads", {"id", "os_id", "name"}},
        {"samples", {"thread_id", "module_id", "rva", "insn_rva", "metric_id", "value"}},
    };
    return tables;
}

} // namespace tnb_1_18::schema
