/*
 * Holds a session's property storages in memory and fills them from a session file. SessionStorage
 * maps storage names and viewpoint names to PropertyStorage objects under its own mutex. Each
 * PropertyStorage guards its values and bags with a mutex of its own, and none of these methods
 * holds both locks at once. load reads the file through readSessionFile, with its type and size
 * limits. parse then walks the text line by line, making storages through storage and stateStorage
 * and writing values through setValue.
 */
#include "stavro/session_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "sova/strings.h"

namespace stavro {

using olmix2::sptr_t;
using olmix2::variant_bag_t;
using olmix2::variant_t;

variant_t PropertyStorage::getValue(const std::wstring& key, const variant_t& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    // The return is by value, so the copy is made while the lock is held.
    return it == m_values.end() ? defaultValue : it->second;
}

variant_bag_t PropertyStorage::getBag(const std::wstring& key, const variant_bag_t& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_bags.find(key);
    return it == m_bags.end() ? defaultValue : it->second;
}

void PropertyStorage::setValue(const std::wstring& key, const variant_t& value)
{
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
}

void PropertyStorage::setBag(const std::wstring& key, const variant_bag_t& bag)
{
    std::lock_guard lock(m_mutex);
    m_bags[key] = bag;
}

sptr_t<IPropertyStorage> SessionStorage::getStorage(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    auto it = m_storages.find(name);
    // Lookup only: unlike storage, asking for a missing name adds nothing to the map.
    return it == m_storages.end() ? sptr_t<IPropertyStorage>() : sptr_t<IPropertyStorage>(it->second);
}

sptr_t<IPropertyStorage> SessionStorage::getStateStorage(const std::wstring& viewpointName)
{
    std::lock_guard lock(m_mutex);
    auto it = m_stateStorages.find(viewpointName);
    return it == m_stateStorages.end() ? sptr_t<IPropertyStorage>() : sptr_t<IPropertyStorage>(it->second);
}

sptr_t<PropertyStorage> SessionStorage::storage(const std::wstring& name)
{
    std::lock_guard lock(m_mutex);
    // operator[] inserts an empty pointer for a new name, which is then filled, so repeated calls
    // and repeated [name] sections share one storage.
    auto& slot = m_storages[name];
    if (!slot)
        slot = new PropertyStorage;
    return slot;
}

sptr_t<PropertyStorage> SessionStorage::stateStorage(const std::wstring& viewpointName)
{
    std::lock_guard lock(m_mutex);
    auto& slot = m_stateStorages[viewpointName];
    if (!slot)
        slot = new PropertyStorage;
    return slot;
}

namespace {

std::wstring trim(const std::wstring& s)
{
    // Also strips the carriage return that getline leaves at the end of a CRLF line.
    const auto first = s.find_first_not_of(L" \t\r");
    if (first == std::wstring::npos)
        return std::wstring();
    return s.substr(first, s.find_last_not_of(L" \t\r") - first + 1);
}

// Always answers false, so callers return its result directly; the message reads "line N: what".
bool fail(std::wstring* error, int line, const std::wstring& what)
{
    if (error)
        *error = L"line " + std::to_wstring(line) + L": " + what;
    return false;
}

} // namespace

bool SessionStorage::parse(const std::string& utf8, std::wstring* error)
{
    // Editors on some systems start a UTF-8 file with a byte-order mark: it is no part of line 1.
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view body = std::string_view(utf8).substr(utf8.compare(0, bom.size(), bom) == 0 ? bom.size() : 0);
    // parse holds neither lock itself: storage and stateStorage lock the session briefly, and each
    // setValue locks its storage, so other threads may see a partly read session.
    std::wistringstream in(SOVA_2_9::strings::utf8_to_utf16(body));
    std::wstring raw;
    sptr_t<PropertyStorage> current;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::wstring line = trim(raw);
        if (line.empty() || line.front() == L'#')
            continue;
        if (line.front() == L'[') {
            // A name needs at least one character, so "[]" fails; the name is not trimmed, so "[ a
            // ]" names " a ", and "[state:]" names the empty viewpoint.
            if (line.back() != L']' || line.size() < 3)
                return fail(error, lineNo, L"a section name is written [name]");
            const std::wstring name = line.substr(1, line.size() - 2);
            const std::wstring statePrefix = L"state:";
            current = name.compare(0, statePrefix.size(), statePrefix) == 0
                          ? stateStorage(name.substr(statePrefix.size()))
                          : storage(name);
            continue;
        }
        const auto eq = line.find(L'=');
        // eq == 0 rejects an empty key such as "=5"; the line is already trimmed, so leading
        // spaces cannot hide one.
        if (eq == std::wstring::npos || eq == 0)
            return fail(error, lineNo, L"expected key=value");
        if (!current)
            return fail(error, lineNo, L"a value before the first [section]");
        std::wstring key = trim(line.substr(0, eq));
        const std::wstring value = trim(line.substr(eq + 1));
        std::wstring type;
        // The type follows the last colon. "a:b:int=3" stores the integer 3 under "a:b". "a:b=3"
        // fails with the unknown type b. "a:=3" stores the text 3 under "a".
        if (const auto colon = key.rfind(L':'); colon != std::wstring::npos) {
            type = key.substr(colon + 1);
            key = trim(key.substr(0, colon));
        }
        if (type.empty()) {
            current->setValue(key, variant_t(value));
            continue;
        }
        // strtoll and strtod read narrow text, so the value is converted first; errno is cleared
        // because only a failed conversion sets it.
        const std::string number = SOVA_2_9::strings::utf16_to_utf8(value);
        char* end = nullptr;
        errno = 0;
        if (type == L"int") {
            const long long v = std::strtoll(number.c_str(), &end, 10);
            // Rejects an empty value, anything after the digits such as "12x", and ERANGE from an
            // overflow such as "99999999999999999999".
            if (number.empty() || *end || errno)
                return fail(error, lineNo, L"not an integer: " + value);
            current->setValue(key, variant_t(v));
        } else if (type == L"double") {
            const double v = std::strtod(number.c_str(), &end);
            if (number.empty() || *end || errno)
                return fail(error, lineNo, L"not a number: " + value);
            current->setValue(key, variant_t(v));
        } else {
            return fail(error, lineNo, L"unknown value type: " + type);
        }
    }
    return true;
}

namespace {

// A session file holds a few settings; anything larger is not one (a device, a wrong file).
constexpr off_t kMaxSessionFileBytes = 1024 * 1024;

// Reads a whole regular file of at most kMaxSessionFileBytes. Opening without blocking keeps a
// FIFO without a writer from stopping the caller; fstat on the open file then judges the very
// file that is read.
bool readSessionFile(const std::string& path, std::string& text, std::wstring& why)
{
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; on the regular files that pass the checks below,
    // O_NONBLOCK does not change how read behaves.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENOENT ? L"no such file" : SOVA_2_9::strings::utf8_to_utf16(std::strerror(errno));
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    // Each check sets why, so the first reason wins. The limit message says 1024 KiB, since
    // 1048576 / 1024 = 1024.
    if (!ok)
        why = SOVA_2_9::strings::utf8_to_utf16(std::strerror(errno));
    else if (S_ISDIR(info.st_mode))
        why = L"it is a folder, not a session file";
    else if (!S_ISREG(info.st_mode))
        why = L"not a regular file";
    else if (info.st_size > kMaxSessionFileBytes)
        why = L"larger than " + std::to_wstring(kMaxSessionFileBytes / 1024) + L" KiB, too large for a session file";
    // why must be empty on entry: a non-empty one counts as failure.
    ok = ok && why.empty();
    // The size may change while the file is read: never read past the limit.
    std::string buffer;
    char chunk[8192];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A read cut short by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = SOVA_2_9::strings::utf8_to_utf16(std::strerror(errno));
            ok = false;
        } else if (n == 0) {
            break;
        } else if (buffer.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxSessionFileBytes)) {
            why =
                L"larger than " + std::to_wstring(kMaxSessionFileBytes / 1024) + L" KiB, too large for a session file";
            ok = false;
        } else {
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // text is assigned only on success, so the caller's text stays as it was on failure.
    if (ok)
        text = std::move(buffer);
    return ok;
}

} // namespace

bool SessionStorage::load(const std::string& path, std::wstring* error)
{
    std::string text;
    std::wstring why;
    if (!readSessionFile(path, text, why)) {
        if (error)
            *error = L"cannot read " + SOVA_2_9::strings::utf8_to_utf16(path) + L": " + why;
        return false;
    }
    // parse gets the same error pointer, so a malformed line is reported by line number without
    // the path.
    return parse(text, error);
}

} // namespace stavro
