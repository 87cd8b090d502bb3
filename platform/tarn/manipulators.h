// Manipulators of a result's metrics: the display settings the engine keeps per metric, of which
// the grid models need the colour of a metric's bars and legend entries, looked up by the internal
// name of the metric's column.
#pragma once

#include <string>

#include "tarn/records.h"

namespace tarn_1_18 {

class Result;

class ManipulatorManager {
public:
    // False without a result; the manager then finds no manipulator.
    bool initialize(const Result* result);
    // The colour of the metric named by its internal name or path; false when the metric is
    // unknown or has no colour of its own (the caller then uses its default bar colour).
    bool getColor(const std::wstring& internalName, Rgb& out) const;

private:
    const Result* m_result = nullptr;
};

} // namespace tarn_1_18
