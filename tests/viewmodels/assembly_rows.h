// What the assembly model's tests build and read back: an instruction of four bytes at an
// address, and the model's rows written out one string a row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model_assembly.h"
#include "viewmodels/view_model_fakes.h"

namespace brisel_test {

inline Instruction at(std::uint64_t address, const std::wstring& label = L"")
{
    Instruction i;
    i.address = address;
    i.size = 4;
    i.label = label;
    return i;
}

// "R<range>@<record>", "L@<record>", "I@<record>" per row, in order.
inline std::vector<std::string> describeRows(const brisel_2_9::ModelAssembly& model)
{
    std::vector<std::string> out;
    using brisel_2_9::ModelAssembly;
    for (const ModelAssembly::AssemblyRow& row : model.getRows()) {
        const std::string record = "@" + std::to_string(row.instructionIndex);
        switch (row.kind) {
        case ModelAssembly::codeRangeRow:
            out.push_back("R" + std::to_string(row.codeRangeIndex) + record);
            break;
        case ModelAssembly::labelRow:
            out.push_back("L" + record);
            break;
        case ModelAssembly::instructionRow:
            out.push_back("I" + record);
            break;
        }
    }
    return out;
}

} // namespace brisel_test
