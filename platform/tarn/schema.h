// The on-disk format of a result: the SQL that creates result.db and the tables and columns a
// reader needs. The result writer creates databases from it; Database checks opened files against it.
#pragma once

#include <vector>

namespace tnb_1_18::schema {

// Stored in meta under "format_version"; a reader refuses any other value.
inline constexpr int kFormatVersion = 1;
inline constexpr const char* kDatabaseFileName = "result.db";

// CREATE TABLE statements, run before the data go in.
const char* tablesSql();
// CREATE INDEX statements, run after the bulk insert (building them once is cheaper).
const char* indexesSql();

struct TableColumns {
    const char* table;
    std::vector<const char*> columns;
};

// Every table of the format with the columns the engine reads, meta first.
const std::vector<TableColumns>& requiredTables();

} // namespace tnb_1_18::schema
