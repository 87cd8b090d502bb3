/*
 * Keeps one trace file open for the life of the process and writes each prepared line into it.
 * Line feeds are turned into CR LF before the lock is taken, and a lock then guards the write, the
 * flush and the failure flag.
 */
#include "core/debug_log.h"

#include "olmix/environ.h"
#include "sova/strings.h"

namespace brisel_2_9 {

DebugLog g_debugLog;

DebugLog::DebugLog()
{
    open(olmix2::get_environ_value(L"BRISEL_DEBUG"));
}

DebugLog::DebugLog(const std::wstring& path)
{
    open(path);
}

DebugLog::~DebugLog()
{
    // The stream is closed only here, when the process-wide object is destroyed at unload.
    if (m_stream)
        std::fclose(m_stream);
}

void DebugLog::open(const std::wstring& path)
{
    if (path.empty())
        return;
    // No folder is created: a log in a missing folder stays off.
    m_stream = std::fopen(SOVA_2_9::strings::utf16_to_utf8(path).c_str(), "wb");
}

void DebugLog::write(const std::wstring& line)
{
    if (!m_stream)
        return;
    std::string bytes;
    {
        const std::string utf8 = SOVA_2_9::strings::utf16_to_utf8(line);
        bytes.reserve(utf8.size() + 8);
        // The conversion runs outside the lock, so concurrent writers wait only for the write
        // itself; "a\nb\n" becomes "a\r\nb\r\n".
        for (char c : utf8) {
            if (c == '\n')
                bytes.push_back('\r');
            bytes.push_back(c);
        }
    }
    std::lock_guard lock(m_mutex);
    // Once a write or flush has failed, the flag stays set for good, so no partly written line is
    // followed by more text.
    if (m_failed)
        return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size() || std::fflush(m_stream) != 0)
        m_failed = true;
}

} // namespace brisel_2_9
