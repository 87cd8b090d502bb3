// Process-wide registry of interface type names. Ids are handed out from 1 upwards; registering a
// name again answers the id it already has and counts the registration, and the name is gone when
// every registration has been withdrawn.
#pragma once

#include <string>

namespace olmix2 {

unsigned register_type(const wchar_t* name, bool dyncreate);
// Withdraws one registration of the id; false when the id is not registered.
bool deregister_dyncreate_type(unsigned id);
// 0 when the name is not registered.
unsigned find_type(const wchar_t* name);
// Empty when the id is not registered.
std::wstring type_name(unsigned id);

} // namespace olmix2
