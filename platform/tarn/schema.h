// The on-disk format of a result: the SQL that creates result.db and the tables and columns a
// reader needs. The result writer creates databases from it; Database checks opened files against it.
#pragma once

#include <vector>

namespace tnb_1_18::schema {

// Stored in meta under "format_version". Version 3 stores the sums at write time (place_sums,
// line_sums, module_sums), the sums of instructions and lines in blocks of places; version 4 ends
// each block with its number of places (see packed_sums.h), so a cut block is told from a whole
// one. A reader takes versions 1 and 2 too and answers them from their samples (version 2 stored
// its sums one place per row), and refuses any other value.
inline constexpr int kFormatVersion = 4;
inline constexpr int kOldestFormatVersion = 1;
inline constexpr int kFirstStoredSumsVersion = 3;
inline constexpr int kFirstCountedBlocksVersion = 4;

// A row of place_sums holds the instructions whose address shifted right by kPlaceBlockBits is its
// block; a row of line_sums the lines whose number shifted right by kLineBlockBits is.
inline constexpr int kPlaceBlockBits = 10;
inline constexpr int kLineBlockBits = 8;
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
