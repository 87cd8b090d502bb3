// Turns a program's objdump listing and the samples of one run into a result folder, through the
// engine's ResultWriter: the program's functions, instructions and line table, its source files
// with their text, the threads, and the metrics CPU Time (Effective Time, Spin Time) and Sample
// Count. brisel-make-result's main() and the tests call makeResult().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "make_result/objdump_listing.h"
#include "make_result/sample_file.h"

namespace brisel_make_result {

struct MakeOptions {
    std::string outputDirectory;
    std::string displayName; // empty: the folder's name
    // Samples inside these functions count as spin time. A name matches a function's whole name
    // or the part before its parameter list ("hotspots::spinWait").
    std::vector<std::string> spinFunctions;
    // Where to look for a source file (by its file name) that is not at its recorded path.
    std::vector<std::string> sourceDirectories;
    // Replace the result in an output folder that already holds one. Without it a folder that
    // exists and is not empty is refused.
    bool force = false;
    // Write the result even where more than half of the samples in listed code fall outside
    // every function (a sign that the code listed is not the code sampled); else that fails.
    bool allowSamplesOutside = false;
};

// A sum of sample times: wide enough that no run's samples can make it wrap (a single sample may
// already claim close to 2^64 ns).
__extension__ using NanosecondSum = unsigned __int128;

struct MakeSummary {
    std::size_t modules = 0;
    std::size_t functions = 0;
    std::size_t instructions = 0;
    std::size_t sourceFiles = 0;
    std::size_t sourceFilesWithText = 0;
    std::size_t threads = 0;
    std::size_t samples = 0;
    std::size_t spinSamples = 0;
    std::size_t samplesOutsideProgram = 0; // in other modules, or in no function of the program
    NanosecondSum cpuNanoseconds = 0;
    NanosecondSum spinNanoseconds = 0;
};

// The code of a library the samples fall in, for the sample file's module of that index (1, 2, ...).
struct LibraryListing {
    int module = 0;
    Listing listing;
};

class OutputFolder;

// Why the file at a module's recorded path is not known to be the file that was sampled: it is
// gone, cannot be read or is no regular file (a FIFO is not opened), it is another build than the
// build id the sample file records for the module or, where none is recorded, it was written
// (modified, or its status changed) after the sample file was; empty while it may still be the
// file that was sampled. onlyStatusChanged tells where only its change time is later (a copy with
// its time, a chmod, a new hard link), which it is also after the right build was copied.
std::string whyNotTheFileSampled(const SampledModule& module, const std::string& samplesPath,
                                 bool* onlyStatusChanged = nullptr);

// What a warning says of the samples of a file that whyNotTheFileSampled() finds written since
// the run: "... stand on other instructions than those sampled", most likely, or where only its
// status changed, maybe.
std::string onOtherInstructions(bool onlyStatusChanged);

// Checks that the samples (read from samplesPath) were taken of the program given. Where the
// sample file records module 0's build id, the program must have that build id. Otherwise
// module 0 must be the same file, a file of the same build id or, where no build id tells, a file
// of the same code (its code sections' names, places and bytes; by name where either is no ELF
// file); the file at module 0's path tells only while it is the file that was sampled (see
// whyNotTheFileSampled()): where it is not, nothing can be checked, and a warning on standard
// error says so. On failure error names both, or says that the program cannot be read.
bool checkSamplesOfProgram(const SampleFile& samples, const std::string& samplesPath, const std::string& programPath,
                           std::string& error);

// The same for the saved listing at listingPath: its code sections must lie in module 0's file
// as they do there (name, size and address), and its functions' labels stand where that file's
// symbols of their names do (a name its symbol tables do not hold is not compared; a file
// stripped of its static functions is compared by its symbols only at the labels where it has
// one, or by its sections alone); a listing without a section table, or of a file that is no ELF
// file, is checked by the name of the file its first line says objdump listed too (a listing
// without that line passes). Where module 0's file is gone or changed, it is compared only with
// the build that was sampled: where the build id recorded shows the file there to be another
// build and the listing lies in that file as it says, a warning says so (the listing may be of
// either build: a rebuild may keep the code's layout); otherwise a warning says that the listing
// could not be checked.
bool checkSamplesOfListing(const SampleFile& samples, const std::string& samplesPath, const Listing& listing,
                           const std::string& listingPath, std::string& error);

// Writes the result into output (prepared for options.outputDirectory): the program's code from
// listing, each library's from its listing as a module of its own. On failure answers false,
// error says why and the folder is as it was.
bool makeResult(const Listing& listing, const std::vector<LibraryListing>& libraries, const SampleFile& samples,
                const MakeOptions& options, OutputFolder& output, MakeSummary& summary, std::string& error);

// The internal metric names the result uses.
inline constexpr const wchar_t* kCpuTimeMetric = L"CPUTime";
inline constexpr const wchar_t* kEffectiveTimeMetric = L"EffectiveTime";
inline constexpr const wchar_t* kSpinTimeMetric = L"SpinTime";
inline constexpr const wchar_t* kSampleCountMetric = L"SampleCount";

} // namespace brisel_make_result
