// brisel-make-result: writes a result folder from one run of a program, that is from the sample
// file its sampler wrote and the program's disassembly (objdump run here, or a saved listing).
// The build runs it to make the demo's sample results; the tests run it on saved inputs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "make_result/disassembly.h"
#include "make_result/objdump_listing.h"
#include "make_result/output_folder.h"
#include "make_result/result_maker.h"
#include "make_result/sample_file.h"
#include "make_result/stop_cleanup.h"

namespace {

using namespace brisel_make_result;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// OBJDUMP_COMMAND stands for the command the tool runs (see usage()).
const char* const kUsage =
    "usage: brisel-make-result [options] --samples FILE (--program BINARY | --listing FILE) OUTPUT_FOLDER\n"
    "Writes OUTPUT_FOLDER/result.db from the samples of one run and the program's disassembly.\n"
    "  --samples FILE        the sample file of the run (its format is below)\n"
    "  --program BINARY      disassemble BINARY, and every library the samples fall in that objdump\n"
    "                        can read, with\n"
    "                          OBJDUMP_COMMAND\n"
    "  --listing FILE        read FILE, the output of that command saved, instead\n"
    "  --objdump PROGRAM     the objdump to run (default: objdump)\n"
    "  --debug-dir DIR       where separate debug files are found by build id, for binaries\n"
    "                        without a full symbol table or lines (default: /usr/lib/debug);\n"
    "                        a folder given here that cannot be read is named in a warning\n"
    "  --name TEXT           the result's display name (default: the folder's name)\n"
    "  --spin-function NAME  samples inside this function count as Spin Time (repeatable); NAME is\n"
    "                        a function's whole name or the part before its parameters, and a\n"
    "                        NAME that no function has is an error\n"
    "  --source-dir DIR      where to look for sources missing at their recorded path (repeatable)\n"
    "  --force               replace the result in a folder that already holds one (the old\n"
    "                        result's journal and write-ahead log go with it)\n"
    "  --allow-samples-outside  write the result even when more than half of the samples in listed\n"
    "                        code fall outside every function (without it that fails: the code listed\n"
    "                        is then most likely not the code sampled)\n"
    "  --help                show this text\n"
    "\n"
    "The sample file is UTF-8 text (a byte-order mark allowed), a record a line; blank lines and\n"
    "lines starting with # are comments. Module and thread records come before the samples in them.\n"
    "  samples 1             the format, the first record\n"
    "  interval-ns N         the sampling interval in nanoseconds (may be left out)\n"
    "  module INDEX PATH     a binary the run had loaded, and where from (the rest of the line);\n"
    "                        INDEX counts 0, 1, 2, ... in order, and module 0 is the program\n"
    "  build-id INDEX ID     the build id of module INDEX (listed before it) in hexadecimal, as the\n"
    "                        file's build-id note holds it (may be left out): the program given must\n"
    "                        be of that build, and a library of another build is left out; without\n"
    "                        it, a file written after the sample file counts as changed since the run\n"
    "  thread ID NAME        a thread: its id in the system and its name (the rest of the line)\n"
    "  sample ID MODULE 0xADDRESS NS\n"
    "                        a sample of thread ID in module MODULE: the address as objdump shows it,\n"
    "                        in hexadecimal (the program counter less the module's load bias: the\n"
    "                        address a library or a PIE program was loaded at, 0 for a program built\n"
    "                        without PIE), and the CPU time it stands for in nanoseconds (the\n"
    "                        thread's CPU time since its previous sample)\n";

// The usage text with the objdump command that the tool runs, so that a listing saved as the
// text says is the listing the tool would make.
std::string usage()
{
    std::string command;
    for (const std::string& argument : objdumpArguments("objdump", "BINARY"))
        command += (command.empty() ? "" : " ") + argument;
    std::string text = kUsage;
    const std::string_view marker = "OBJDUMP_COMMAND";
    return text.replace(text.find(marker), marker.size(), command);
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "brisel-make-result: %s\n%s", message.c_str(), usage().c_str());
    return kExitUsage;
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "brisel-make-result: %s\n", message.c_str());
    return kExitFailed;
}

// Why the path cannot be read as a file; empty when it is a regular file.
std::string whyNotAFile(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_regular_file(status))
        return {};
    if (std::filesystem::is_directory(status))
        return "it is a folder, not a file";
    if (std::filesystem::exists(status))
        return "not a regular file";
    if (ec && ec != std::errc::no_such_file_or_directory)
        return ec.message();
    return "no such file";
}

bool openFile(const std::string& path, std::ifstream& in, std::string& error)
{
    if (const std::string why = whyNotAFile(path); !why.empty()) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    in.open(path, std::ios::binary);
    if (in)
        return true;
    error = "cannot read " + path;
    return false;
}

bool readFile(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream in;
    if (!openFile(path, in, error))
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    if (!in || in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    text = out.str();
    return true;
}

// Reads a saved listing a block at a time, its instructions into a scratch file in spillFolder.
bool readListing(std::ifstream& in, const std::string& path, const std::filesystem::path& spillFolder, Listing& listing,
                 std::string& error)
{
    ListingReader reader(listing);
    if (!reader.spillTo(spillFolder, error))
        return false;
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0 && !reader.read(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())))) {
            error = path + ": " + reader.error();
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (reader.finish())
        return true;
    error = path + ": " + reader.error();
    return false;
}

// Why the folder cannot be searched for files; empty when it can.
std::string whyNotAFolder(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return std::strerror(ENOTDIR);
    if (access(path.c_str(), X_OK) != 0)
        return std::strerror(errno);
    return {};
}

enum listing_outcome_t { LISTED, LEFT_OUT, RUN_FAILED };

// A binary's listing, read as objdump writes it, its instructions into a scratch file in
// spillFolder; the symbols of its ELF file divide its code where it has them. LEFT_OUT where the
// binary is what cannot be read, RUN_FAILED where this machine failed (a scratch file that cannot
// be written, objdump ended by a signal); error says why.
listing_outcome_t listBinary(const std::string& path, const DisassemblyTools& tools,
                             const std::filesystem::path& spillFolder, Listing& listing, std::string& debugFile,
                             std::string& error)
{
    ListingReader reader(listing);
    if (!reader.spillTo(spillFolder, error))
        return RUN_FAILED;
    Disassembly disassembly;
    bool read = true;
    const bool listed = disassemble(
        path, tools, disassembly, [&](std::string_view piece) { return read = reader.read(piece); }, error);
    const auto scratchFailed = [&] {
        error = reader.error();
        return RUN_FAILED;
    };
    if (reader.scratchFailed())
        return scratchFailed();
    // objdump's own failure says more than the listing it left unfinished.
    if (!listed && !error.empty())
        return disassembly.binaryUnreadable ? LEFT_OUT : RUN_FAILED;
    debugFile = disassembly.debugFile;
    if (!disassembly.debugFileNote.empty())
        std::fprintf(stderr, "brisel-make-result: note: %s: %s; listed from the binary alone\n", path.c_str(),
                     disassembly.debugFileNote.c_str());
    if (read && reader.finish(disassembly.symbols ? &*disassembly.symbols : nullptr))
        return LISTED;
    if (reader.scratchFailed())
        return scratchFailed();
    error = path + " (objdump): " + reader.error();
    return LEFT_OUT;
}

// The listings of the libraries (sample modules 1, 2, ...) that hold samples and that objdump can
// read. A library that cannot be read is left out with a note, and one of another build than the
// build sampled with a warning: its samples stay outside every function. Answers false, error
// saying why, where this machine fails to list one.
bool disassembleLibraries(const DisassemblyTools& tools, const SampleFile& samples, const std::string& samplesPath,
                          const std::filesystem::path& spillFolder, std::vector<LibraryListing>& libraries,
                          std::string& error)
{
    std::vector<std::size_t> counts(samples.modules.size(), 0);
    for (const Sample& sample : samples.samples)
        ++counts[static_cast<std::size_t>(sample.module)];
    for (std::size_t module = 1; module < samples.modules.size(); ++module) {
        const SampledModule& sampled = samples.modules[module];
        const std::string& path = sampled.path;
        // "linux-vdso.so.1" and the like exist only in memory.
        if (counts[module] == 0 || !whyNotAFile(path).empty())
            continue;
        // Where the run recorded the build, the file at the path is either that build or no
        // listing of it.
        bool onlyStatusChanged = false;
        const std::string why = whyNotTheFileSampled(sampled, samplesPath, &onlyStatusChanged);
        if (!why.empty() && !sampled.buildId.empty()) {
            std::fprintf(stderr,
                         "brisel-make-result: warning: the samples were taken of %s, which %s: it is left out, and "
                         "its %zu samples count outside every function\n",
                         path.c_str(), why.c_str(), counts[module]);
            continue;
        }
        std::string debugFile;
        LibraryListing library;
        library.module = static_cast<int>(module);
        const listing_outcome_t outcome = listBinary(path, tools, spillFolder, library.listing, debugFile, error);
        if (outcome == RUN_FAILED) {
            error = "cannot list " + path + ": " + error;
            return false;
        }
        if (outcome == LEFT_OUT) {
            std::fprintf(stderr,
                         "brisel-make-result: note: %s is left out (%s); its %zu samples count outside "
                         "every function\n",
                         path.c_str(), error.c_str(), counts[module]);
            error.clear();
            continue;
        }
        std::fprintf(stderr, "brisel-make-result: disassembled %s for its %zu samples%s\n", path.c_str(),
                     counts[module], debugFile.empty() ? "" : (" with the debug file " + debugFile).c_str());
        // An update of the library since the run moves its code: the samples then stand on
        // instructions other than those sampled.
        if (!why.empty())
            std::fprintf(stderr,
                         "brisel-make-result: warning: the samples were taken of %s, which %s: its %zu samples %s\n",
                         path.c_str(), why.c_str(), counts[module], onOtherInstructions(onlyStatusChanged).c_str());
        libraries.push_back(std::move(library));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is made that a stop would have to remove.
    stop_cleanup::install();
    bool debugDirectoryGiven = false;
    std::string samplesPath, programPath, listingPath;
    DisassemblyTools tools;
    MakeOptions options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (arg == "--force") {
            options.force = true;
            continue;
        }
        if (arg == "--allow-samples-outside") {
            options.allowSamplesOutside = true;
            continue;
        }
        std::string value;
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return usageError(arg + " needs a value");
        }
        if (value.empty())
            return usageError(arg + " needs a value");
        if (arg == "--samples")
            samplesPath = value;
        else if (arg == "--program")
            programPath = value;
        else if (arg == "--listing")
            listingPath = value;
        else if (arg == "--objdump")
            tools.objdump = value;
        else if (arg == "--debug-dir") {
            tools.debugDirectory = value;
            debugDirectoryGiven = true;
        } else if (arg == "--name")
            options.displayName = value;
        else if (arg == "--spin-function")
            options.spinFunctions.push_back(value);
        else if (arg == "--source-dir")
            options.sourceDirectories.push_back(value);
        else
            return usageError("unknown option " + arg);
    }
    if (positional.size() != 1)
        return usageError(positional.empty() ? "the output folder is missing" : "more than one output folder given");
    if (samplesPath.empty())
        return usageError("--samples is missing");
    if (programPath.empty() == listingPath.empty())
        return usageError("give either --program or --listing");
    options.outputDirectory = positional.front();
    // The default folder is missing where no debug files are installed; one that was asked for
    // and cannot be read would leave the binaries without their names and lines unnoticed.
    if (debugDirectoryGiven) {
        if (const std::string why = whyNotAFolder(tools.debugDirectory); !why.empty())
            std::fprintf(stderr, "brisel-make-result: warning: cannot read the debug folder %s: %s\n",
                         tools.debugDirectory.c_str(), why.c_str());
    }

    std::string error, sampleText;
    if (!readFile(samplesPath, sampleText, error))
        return failure(error);
    SampleFile samples;
    if (!parseSampleFile(sampleText, samples, error))
        return failure(samplesPath + ": " + error);
    std::ifstream listingFile;
    if (!listingPath.empty() && !openFile(listingPath, listingFile, error))
        return failure(error);
    if (!programPath.empty()) {
        if (const std::string why = whyNotAFile(programPath); !why.empty())
            return failure("cannot read " + programPath + ": " + why);
    }
    OutputFolder output;
    if (!output.prepare(options.outputDirectory, options.force, error))
        return failure(error);
    Listing listing;
    std::string debugFile;
    // The listings are read as they come; their instructions wait beside the result.
    if (!listingPath.empty()) {
        if (!readListing(listingFile, listingPath, output.target(), listing, error))
            return failure(error);
        if (!checkSamplesOfListing(samples, samplesPath, listing, listingPath, error))
            return failure(error);
    } else if (!checkSamplesOfProgram(samples, samplesPath, programPath, error) ||
               listBinary(programPath, tools, output.target(), listing, debugFile, error) != LISTED) {
        return failure(error);
    }
    if (!debugFile.empty())
        std::fprintf(stderr, "brisel-make-result: disassembled %s with the debug file %s\n", programPath.c_str(),
                     debugFile.c_str());
    // A saved listing comes alone; with objdump at hand, the libraries the samples fall in join
    // the result too.
    std::vector<LibraryListing> libraries;
    if (!programPath.empty() && !disassembleLibraries(tools, samples, samplesPath, output.target(), libraries, error))
        return failure(error);

    MakeSummary summary;
    if (!makeResult(listing, libraries, samples, options, output, summary, error))
        return failure(error);
    std::printf("brisel-make-result: wrote %s: %zu functions, %zu instructions, %zu source files (%zu with text), "
                "%zu threads, %zu samples (%zu spinning, %zu outside the program's functions), "
                "CPU time %.3f s, spin time %.3f s\n",
                options.outputDirectory.c_str(), summary.functions, summary.instructions, summary.sourceFiles,
                summary.sourceFilesWithText, summary.threads, summary.samples, summary.spinSamples,
                summary.samplesOutsideProgram, static_cast<double>(summary.cpuNanoseconds) / 1e9,
                static_cast<double>(summary.spinNanoseconds) / 1e9);
    return 0;
}
