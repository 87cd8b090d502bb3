// Whether the targets of two results compared show the same source file or the same binary: the
// configuration loads the view of difference mode only when they do.
#pragma once

#include "quor/target.h"

namespace brisel_2_9 {

// Equal source names, and equal identities where both have one (an empty identity on either side
// is no mismatch).
bool sourcesMatch(const quor4_2::ITarget& a, const quor4_2::ITarget& b);
// Equal binary names and equal identities; an empty identity is a value like any other.
bool binariesMatch(const quor4_2::ITarget& a, const quor4_2::ITarget& b);

} // namespace brisel_2_9
