// Plain records of a profiling result as the engine hands them out: metrics, modules, source files,
// threads, functions and their instances, code ranges and instructions. The data-view provider
// builds its targets and record sets from them; the result writer takes the same records in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tnb_1_18 {

// The engine's string type: wide text inside, UTF-8 in the database.
using string = std::wstring;

} // namespace tnb_1_18

namespace tarn_1_18 {

// How a metric's values are headed and formatted; the pane helpers map it to a column type.
enum header_type_t : int {
    HT_COUNT = 0, // an event count (for example instructions retired)
    HT_TIME = 1,  // CPU time in seconds
    HT_REAL = 2,  // any other measured quantity
};

// How a metric's values are stored and summed.
enum value_type_t : int {
    VT_INTEGER = 0, // summed as 64-bit integers, handed out as unsigned 64-bit variants
    VT_REAL = 1,    // summed as doubles
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Queries poll this while they run; true asks them to stop with TN_CANCELLED.
using cancel_check_t = std::function<bool()>;

struct Metric {
    std::int64_t id = 0;
    std::int64_t parentId = 0; // 0 at the top of the tree
    std::wstring name;         // internal name, unique in the result, never holds ":"
    std::wstring displayName;
    std::wstring path; // internal names from the top down, joined by ":"
    header_type_t headerType = HT_COUNT;
    value_type_t valueType = VT_INTEGER;
    std::optional<Rgb> colour;
    int depth = 0;                     // 0 at the top
    std::vector<std::size_t> children; // indexes into Result::getMetrics(), in order
    bool isLeaf() const { return children.empty(); }
};

struct Module {
    std::int64_t id = 0;
    std::wstring name; // the binary's file name
    std::wstring path; // where the binary was when it was profiled
};

struct SourceFile {
    std::int64_t id = 0;
    std::wstring name;
    std::wstring path;    // where the file was when the binary was built
    bool hasText = false; // the result stores the file's text
};

struct ThreadInfo {
    std::int64_t id = 0;
    std::int64_t osId = 0;
    std::wstring name;
};

// Half-open range [start, end) of relative addresses in one module.
struct CodeRange {
    std::int64_t moduleId = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool contains(std::uint64_t rva) const { return rva >= start && rva < end; }
    bool operator==(const CodeRange&) const = default;
};

struct Function {
    std::int64_t id = 0;
    std::wstring name;
    std::int64_t sourceFileId = 0; // 0: no source file known
    std::uint64_t startLine = 0;   // 1-based; 0: unknown
    std::uint64_t lineCount = 0;   // 0: unknown
};

// One copy of a function in one module (inlined or specialised copies are instances too).
struct FunctionInstance {
    std::int64_t id = 0;
    std::int64_t moduleId = 0;
    Function function;
    std::vector<CodeRange> ranges; // ascending by start address
};

struct Instruction {
    std::int64_t moduleId = 0;
    std::uint64_t rva = 0;
    std::uint32_t size = 0;
    std::wstring text;                       // the disassembly, mnemonic and operands
    std::wstring label;                      // a label that starts at this instruction, or empty
    std::optional<std::uint64_t> jumpTarget; // relative address a branch goes to
    std::int64_t sourceFileId = 0;           // 0: no line information
    std::uint64_t line = 0;                  // 1-based; 0: no line information
};

} // namespace tarn_1_18
