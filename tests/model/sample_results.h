// The bundled sample results (samples/hotspots-a and -b, built by the hotspots_results target),
// opened once per test binary: the tabular model's tests take their metrics, display names and
// colours from them.
#pragma once

#include "tarn/result.h"

namespace brisel_test {

// hotspots-a (0) or hotspots-b (1); null when it cannot be opened.
tarn_1_18::Result* sampleResult(int index);

} // namespace brisel_test
