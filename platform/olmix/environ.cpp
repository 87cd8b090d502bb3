/*
 * Answers environment variables from an installed lookup when there is one, else from the process
 * environment, converting the name to UTF-8 for getenv and the value back to wide text; the mutex
 * guards only the stored lookup.
 */
#include "olmix/environ.h"

#include <cstdlib>
#include <mutex>

#include "sova/strings.h"

namespace olmix2 {
namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

environ_function_t& hook()
{
    static environ_function_t fn;
    return fn;
}

} // namespace

std::wstring get_environ_value(const std::wstring& name)
{
    // The lookup is copied under the lock and called after it is released, so a lookup that itself
    // calls set_environ_function does not deadlock.
    environ_function_t fn;
    {
        std::lock_guard lock(hookMutex());
        fn = hook();
    }
    if (fn)
        return fn(name);
    const char* value = std::getenv(SOVA_2_9::strings::utf16_to_utf8(name).c_str());
    return value ? SOVA_2_9::strings::utf8_to_utf16(value) : std::wstring();
}

environ_function_t set_environ_function(environ_function_t fn)
{
    std::lock_guard lock(hookMutex());
    environ_function_t previous = std::move(hook());
    hook() = std::move(fn);
    return previous;
}

} // namespace olmix2
