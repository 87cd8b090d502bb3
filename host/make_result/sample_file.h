// Reads the sample file that the hotspots program's sampler writes: the modules and threads of
// one run and, per sample, the thread, the module, the address inside it and the CPU time the
// sample stands for. brisel-make-result turns the samples into the metrics of a result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brisel_make_result {

struct SampledModule {
    int index = 0;    // as the file numbers it; module 0 is the profiled program
    std::string path; // as the sampler found it loaded
    // The build id of the file the run had loaded, lower-case hexadecimal; empty where the sample
    // file gives none (then only the file's dates tell whether the file at path is still that one).
    std::string buildId;
};

struct SampledThreadInfo {
    std::int64_t osId = 0;
    std::string name;
};

struct Sample {
    std::int64_t threadOsId = 0;
    int module = 0;
    std::uint64_t rva = 0;            // address inside the module, as its disassembly shows it
    std::uint64_t cpuNanoseconds = 0; // the thread's CPU time since its previous sample
};

struct SampleFile {
    std::uint64_t intervalNanoseconds = 0;
    std::vector<SampledModule> modules; // ascending by index, module 0 first
    std::vector<SampledThreadInfo> threads;
    std::vector<Sample> samples;
};

// Parses the whole file. On failure answers false and error names the line ("line 7: ...").
//   samples 1                         format version, the first record
//   interval-ns <n>                   the sampling interval
//   module <index> <path>             indexes 0, 1, 2, ... in order; the path is the rest of the line
//   build-id <index> <hex>            the build id of a module listed before; may be left out
//   thread <os id> <name>             the name is the rest of the line
//   sample <os id> <module> 0x<address> <cpu ns>
// Blank lines and lines starting with "#" are comments; a UTF-8 byte-order mark at the start is passed over.
bool parseSampleFile(std::string_view text, SampleFile& out, std::string& error);

} // namespace brisel_make_result
