// What the files SQLite keeps beside a database (its write-ahead log, its rollback journal) say
// about how SQLite would read it, read without a connection and without changing anything. The
// database chooses how to open a result by them, and the host names a write that did not finish.
#pragma once

#include <filesystem>

namespace tnb_1_18::side_files {

// Whether the database's header says write-ahead-log mode.
bool headerSaysWriteAheadLog(const std::filesystem::path& database);

// Whether database-wal holds frames that SQLite would read into the database.
bool logHoldsFrames(const std::filesystem::path& database);

// Whether database-wal is there with anything in it: SQLite then reads the database through the
// log, whatever the header says.
bool logIsThere(const std::filesystem::path& database);

// Whether database-journal is one that SQLite would roll back before reading: a write that did
// not finish and that no program is still making.
bool hasHotJournal(const std::filesystem::path& database);

// Whether another process holds one of SQLite's locks on the database: it has the file open in
// write-ahead-log mode, or writes it. Opens and closes a descriptor of the file, which gives up
// every POSIX lock this process holds on it: asked only where no connection of this process can
// hold one (none can read the file through its log's index).
bool heldByAnotherProcess(const std::filesystem::path& database);

} // namespace tnb_1_18::side_files
