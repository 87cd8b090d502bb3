// Environment lookup. The lookup is a replaceable function so that tests can set variables
// without touching the process environment.
#pragma once

#include <functional>
#include <string>

namespace olmix2 {

// The variable's value, or empty text when it is not set.
std::wstring get_environ_value(const std::wstring& name);

using environ_function_t = std::function<std::wstring(const std::wstring& name)>;
// Installs a lookup in place of the process environment; an empty function restores it.
// Answers the lookup that was installed before.
environ_function_t set_environ_function(environ_function_t fn);

} // namespace olmix2
