// The on-disk format of a result: the SQL that creates result.db and the tables and columns a
// reader needs. The result writer creates databases from it; Database checks opened files against it.
#pragma once

#include <vector>

namespace tnb_1_18::schema {

// Stored in meta under "format_version". Version 2 adds the sums stored at write time
// (place_sums, line_sums, module_sums); a reader takes version 1 too and answers it from the
// samples, and refuses any other value.
inline constexpr int kFormatVersion = 2;
inline constexpr int kOldestFormatVersion = 1;
inline constexpr const char* kDatabaseFileName = "result.db";

// CREATE TABLE statements, run before the data go in.
const char* tablesSql();
// CREATE INDEX statements, run after the bulk insert (building them once is cheaper).
const char* indexesSql();

struct TableColumns {
    const char* table;
    std::vector<const char*> columns;
};

// Every table of that format version with the columns the engine reads, meta first.
const std::vector<TableColumns>& requiredTables(int formatVersion = kFormatVersion);

// Builds the stored sums from the samples once their instructions are resolved; the writer runs
// it in its transaction after the indexes. Needs the saturating sum function of the connection.
const char* storedSumsSql();

} // namespace tnb_1_18::schema
