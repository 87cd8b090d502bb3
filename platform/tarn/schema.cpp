#include "tarn/schema.h"

#include <string>

namespace tnb_1_18::schema {

// Relative addresses are stored as SQLite integers and must stay below 2^63.
// samples.insn_rva is the start of the instruction that holds samples.rva (NULL when none does);
// the writer resolves it once, so "sums per instruction" and "sums per line" of a code range are
// each one GROUP BY over the samples_by_place index instead of a range join per sample.
//
// The *_sums tables hold what every grouped query adds up, summed once when the result is
// written: per instruction, per source line and per binary, and each of them once for every
// thread (thread_id 0; thread ids start at 1) and once per thread. The sums of one place are
// packed into one blob (packed_sums.h); the places of instructions and of lines are stored in
// blocks, one row per block of nearby addresses or line numbers holding its places in ascending
// order. A query is one range read of a few rows in primary-key order, with no sort, and its cost
// follows the places it answers, not the samples behind them.
//
// The two tables of blocks keep their rows by rowid, found through the primary key's index,
// rather than in the key's own tree (WITHOUT ROWID): a block runs to kilobytes, and a tree of
// keys carries the first kilobyte of a row in every cell, its inner pages too, so only a few
// rows fit a page and the tree grows deep. A block of a dense result was 30 page reads away on a
// new connection, against 6 to 8 this way. Both layouts read alike: the queries name the key's
// columns only, so a result written either way is read by the same statements.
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
CREATE TABLE place_sums (
    thread_id INTEGER NOT NULL,
    module_id INTEGER NOT NULL,
    block INTEGER NOT NULL,
    places BLOB NOT NULL,
    PRIMARY KEY (thread_id, module_id, block)
);
CREATE TABLE line_sums (
    thread_id INTEGER NOT NULL,
    source_file_id INTEGER NOT NULL,
    block INTEGER NOT NULL,
    places BLOB NOT NULL,
    PRIMARY KEY (thread_id, source_file_id, block)
);
CREATE TABLE module_sums (
    thread_id INTEGER NOT NULL,
    module_id INTEGER NOT NULL,
    sums BLOB NOT NULL,
    PRIMARY KEY (thread_id, module_id)
) WITHOUT ROWID;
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

const char* storedSumsSql()
{
    // Summed per place and metric once into a scratch table, then packed per block of places;
    // line sums join the instruction sums rather than the samples (far fewer rows).
    static const std::string sql = [] {
        const std::string placeBlock = " >> " + std::to_string(kPlaceBlockBits);
        const std::string lineBlock = " >> " + std::to_string(kLineBlockBits);
        return R"sql(
CREATE TEMP TABLE metric_sums AS
    SELECT 0 AS thread_id, module_id, insn_rva, metric_id, brisel_sum(value) AS value FROM samples
    WHERE insn_rva IS NOT NULL GROUP BY module_id, insn_rva, metric_id;
INSERT INTO metric_sums
    SELECT thread_id, module_id, insn_rva, metric_id, brisel_sum(value) FROM samples
    WHERE insn_rva IS NOT NULL GROUP BY thread_id, module_id, insn_rva, metric_id;
INSERT INTO place_sums SELECT thread_id, module_id, insn_rva)sql" +
               placeBlock + R"sql(, brisel_pack_places(insn_rva, metric_id, value)
    FROM metric_sums GROUP BY thread_id, module_id, insn_rva)sql" +
               placeBlock + R"sql(;
INSERT INTO line_sums SELECT thread_id, source_file_id, line)sql" +
               lineBlock + R"sql(, brisel_pack_places(line, metric_id, value) FROM (
    SELECT m.thread_id, i.source_file_id, i.line, m.metric_id, brisel_sum(m.value) AS value
    FROM metric_sums m JOIN instructions i ON i.module_id = m.module_id AND i.rva = m.insn_rva
    WHERE i.source_file_id IS NOT NULL AND i.line IS NOT NULL
    GROUP BY m.thread_id, i.source_file_id, i.line, m.metric_id)
    GROUP BY thread_id, source_file_id, line)sql" +
               lineBlock + R"sql(;
INSERT INTO module_sums SELECT thread_id, module_id, brisel_pack(metric_id, value) FROM (
    SELECT 0 AS thread_id, module_id, metric_id, brisel_sum(value) AS value FROM samples
    GROUP BY module_id, metric_id
    UNION ALL
    SELECT thread_id, module_id, metric_id, brisel_sum(value) FROM samples GROUP BY thread_id, module_id, metric_id)
    GROUP BY thread_id, module_id;
DROP TABLE temp.metric_sums;
)sql";
    }();
    return sql.c_str();
}

namespace {

const std::vector<TableColumns>& firstVersionTables()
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

} // namespace

const std::vector<TableColumns>& requiredTables(int formatVersion)
{
    static const std::vector<TableColumns> withSums = [] {
        std::vector<TableColumns> tables = firstVersionTables();
        tables.push_back({"place_sums", {"thread_id", "module_id", "block", "places"}});
        tables.push_back({"line_sums", {"thread_id", "source_file_id", "block", "places"}});
        tables.push_back({"module_sums", {"thread_id", "module_id", "sums"}});
        return tables;
    }();
    // Version 2 is read from its samples, as version 1 is: its own sums tables are not read.
    return formatVersion >= kFirstStoredSumsVersion ? withSums : firstVersionTables();
}

} // namespace tnb_1_18::schema
