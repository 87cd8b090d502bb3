// The database of one result: result.db inside the result directory, opened read-only with one
// SQLite connection per calling thread. Result reads everything through it; the configuration asks
// it for the directory, and the path fix-up needs it to exist.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tarn/records.h"
#include "tarn/status.h"

namespace tnb_1_18 {

namespace detail {
class Connection;
}

class Database {
public:
    // Opens directory/result.db and checks it: an SQLite file, a meta table with a format
    // version this engine reads, and every table and column of the format.
    static tarn_1_18::status_t open(const std::wstring& directory, std::unique_ptr<Database>& out);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The result directory, as given to open.
    string get_database_dir() const { return m_directory; }
    const std::string& getFilePathUtf8() const { return m_filePath; }
    // The format version of the file: older versions lack the stored sums.
    int formatVersion() const { return m_formatVersion; }

    // The calling thread's connection, opened on first use; null with status set when it cannot
    // be opened. A connection is only ever used by the thread it was opened for.
    detail::Connection* connection(tarn_1_18::status_t& status);

private:
    Database(std::wstring directory, std::string filePath);
    // The calling thread's connection, opened and its file's format checked.
    tarn_1_18::status_t openAndCheck();
    tarn_1_18::status_t checkFormat(detail::Connection& connection);

    std::wstring m_directory;
    std::string m_filePath;
    int m_formatVersion = 0; // set by open, then never changed
    // How every connection opens the file, set by open: the file's path, or an immutable URI of it.
    std::string m_openName;
    int m_openFlags = 0;
    bool m_writeAheadLog = false; // read through a log with SQLite's usual locks; set by open
    std::mutex m_lock;            // guards m_connections
    std::map<std::thread::id, std::unique_ptr<detail::Connection>> m_connections;
};

} // namespace tnb_1_18
