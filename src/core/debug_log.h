// The developers' trace: off unless BRISEL_DEBUG names a file that can be opened when the library
// loads. Callers test isOn() before they build a line, so a switched-off log costs one test.
// Lines come from the GUI thread and the service thread; each is written whole, as UTF-8, with
// CR LF line ends, and flushed at once.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace brisel_2_9 {

class DebugLog {
public:
    // Reads BRISEL_DEBUG (once) and opens the file it names, truncating it.
    DebugLog();
    // Opens the given file; an empty path leaves the log off.
    explicit DebugLog(const std::wstring& path);
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    bool isOn() const noexcept { return m_stream != nullptr; }

    // Writes one prepared line (the caller ends it with a line break). Does nothing while the
    // log is off; after a failed write the log drops every later line.
    void write(const std::wstring& line);

private:
    void open(const std::wstring& path);

    std::FILE* m_stream = nullptr;
    std::mutex m_mutex;
    bool m_failed = false;
};

// The process-wide log, built when the library loads.
extern DebugLog g_debugLog;

} // namespace brisel_2_9
