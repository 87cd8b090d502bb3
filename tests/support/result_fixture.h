// A tiny profiling result for tests of the engine and of everything built on it: one module, one
// ten-line source file with two functions, twelve instructions, two threads and a dozen samples
// of three leaf metrics. The sums every grouping must give are listed beside the samples.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tarn/records.h"
#include "tarn/status.h"

namespace tarn_1_18 {
class ResultWriter;
}

namespace brisel_test::tiny {

// The source file (stored in the result and, with writeSourceFile, on disk).
inline constexpr const wchar_t* kSourceName = L"kernels.c";
inline constexpr const wchar_t* kSourcePath = L"/src/demo/kernels.c";
inline constexpr int kSourceLineCount = 10;
extern const wchar_t* const kSourceText;
inline constexpr const wchar_t* kModuleName = L"demo";
inline constexpr const wchar_t* kModulePath = L"/opt/demo/bin/demo";
inline constexpr const wchar_t* kDisplayName = L"Tiny result";

// add(): lines 1-4, code [0x1000, 0x1010) with a gap after its last instruction (0x100d-0x100f).
// spin(): lines 6-10, code [0x1020, 0x1034); its last instruction (0x102c, 8 bytes) has no line.
inline constexpr std::uint64_t kAddStart = 0x1000, kAddEnd = 0x1010;
inline constexpr std::uint64_t kSpinStart = 0x1020, kSpinEnd = 0x1034;
inline constexpr int kInstructionCount = 12; // 6 in add, 6 in spin

// Samples (thread, address -> instruction, metric, value):
//   main   0x1000 -> 0x1000 (line 2)  EffectiveTime 0.5
//   main   0x1002 -> 0x1001 (line 2)  EffectiveTime 0.25        inside a 3-byte instruction
//   main   0x1004 -> 0x1004 (line 3)  EffectiveTime 1.0, InstructionsRetired 1000
//   main   0x1009 -> 0x1007 (line 3)  InstructionsRetired 500   inside a 4-byte instruction
//   worker 0x1004 -> 0x1004 (line 3)  EffectiveTime 0.75
//   worker 0x1025 -> 0x1024 (line 8)  SpinTime 2.0
//   worker 0x1029 -> 0x1029 (line 8)  SpinTime 1.5, InstructionsRetired 300
//   worker 0x102e -> 0x102c (no line) EffectiveTime 0.25
//   worker 0x100e -> none (gap)       EffectiveTime 4.0
//   worker 0x2000 -> none (no code)   InstructionsRetired 7
// Module totals: EffectiveTime 6.75, SpinTime 3.5 (CPUTime 10.25), InstructionsRetired 1807.
inline constexpr double kTotalEffective = 6.75;
inline constexpr double kTotalSpin = 3.5;
inline constexpr std::uint64_t kTotalInstructions = 1807;

// Colours kept with the metrics (CPUTime and InstructionsRetired have none).
inline constexpr tarn_1_18::Rgb kEffectiveColour{52, 115, 212};
inline constexpr tarn_1_18::Rgb kSpinColour{214, 39, 40};

struct Ids {
    std::int64_t cpuTime = 0, effectiveTime = 0, spinTime = 0, instructionsRetired = 0;
    std::int64_t module = 0, sourceFile = 0;
    std::int64_t addFunction = 0, spinFunction = 0, addInstance = 0, spinInstance = 0;
    std::int64_t mainThread = 0, workerThread = 0;
};

// Writes the result into directory (which must not hold one yet). On failure the answer is the
// writer's code and errorText says why.
tarn_1_18::status_t write(const std::filesystem::path& directory, Ids& ids, std::wstring* errorText = nullptr);

// The files a result says its program was built from. Two results of one program name the same
// source file and binary; change any of them for a result of another program (same functions,
// code and samples).
struct Program {
    std::wstring sourcePath = kSourcePath;
    std::wstring moduleName = kModuleName;
    std::wstring modulePath = kModulePath;
};
tarn_1_18::status_t write(const std::filesystem::path& directory, Ids& ids, const Program& program,
                          std::wstring* errorText = nullptr);

// Writes the two functions of the source file (instances, code ranges and the twelve instructions)
// into the module; other fixtures that run the same program use it too.
struct CodeIds {
    std::int64_t addFunction = 0, spinFunction = 0, addInstance = 0, spinInstance = 0;
};
CodeIds addCode(tarn_1_18::ResultWriter& writer, std::int64_t module, std::int64_t sourceFile);

} // namespace brisel_test::tiny
