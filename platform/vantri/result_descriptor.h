// The host's description of one loaded result (its name in a difference view). The manager keeps
// one per result; the grid models show it in the captions of that result's columns.
#pragma once

#include <string>
#include <utility>

namespace vantri_1_4 {

struct ResultDescriptor {
    ResultDescriptor() = default;
    explicit ResultDescriptor(std::wstring description) : m_description(std::move(description)) {}

    bool operator==(const ResultDescriptor&) const = default;

    std::wstring m_description;
};

} // namespace vantri_1_4
