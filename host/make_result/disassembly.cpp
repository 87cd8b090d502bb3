#include "make_result/disassembly.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "make_result/elf_file.h"
#include "make_result/run_program.h"
#include "make_result/scratch_folder.h"
#include "make_result/text_lines.h"

namespace brisel_make_result {

namespace fs = std::filesystem;

namespace {

bool copyBytes(const std::string& from, std::uint64_t offset, std::uint64_t size, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> buffer(1 << 20);
    while (size > 0 && in && out) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
        in.read(buffer.data(), static_cast<std::streamsize>(chunk));
        out.write(buffer.data(), in.gcount());
        size -= static_cast<std::uint64_t>(in.gcount());
        if (in.gcount() == 0)
            break;
    }
    out.close();
    return size == 0 && out;
}

// Runs objcopy or objdump on the run's own copy of a binary in the scratch folder. When it
// succeeds, what it says about that copy (such as objcopy's "allocated section ... not in segment"
// for every warning section of libc) names a file the user never made and can do nothing about,
// and is left out; the rest of its standard error, and all of it when it fails, goes to ours.
bool runOnScratchCopy(const std::vector<std::string>& arguments, const fs::path& scratch,
                      const std::function<bool(std::string_view)>& onOutput, std::string& error,
                      int* exitCode = nullptr)
{
    std::string errors;
    const bool ran = runProgram(arguments, onOutput, error, &errors, exitCode);
    // Without an error the tool did not fail: the caller stopped reading its output.
    const bool failed = !ran && !error.empty();
    const std::string folder = scratch.string();
    forEachLine(errors, [&](std::string_view line, std::size_t) {
        if (failed || line.find(folder) == std::string_view::npos)
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        return true;
    });
    return ran;
}

// The separate debug file of a binary, when the debug folder holds one of the same build id.
std::optional<ElfFile> findDebugFile(const ElfFile& binary, const std::string& debugDirectory, std::string& path)
{
    if (binary.buildId.size() < 4 || debugDirectory.empty())
        return std::nullopt;
    path =
        (fs::path(debugDirectory) / ".build-id" / binary.buildId.substr(0, 2) / (binary.buildId.substr(2) + ".debug"))
            .string();
    ElfFile debug;
    std::string error;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || !readElfFile(path, debug, error) || debug.buildId != binary.buildId)
        return std::nullopt;
    return debug;
}

// A debug file holds the symbols and lines of the code but not its bytes (its sections have no
// contents). A copy of it with the binary's sections filled in lists as the unstripped binary
// would, the stubs that objdump names from the dynamic relocations included. A debug file of
// another build can carry the same build id; unless every code section of the binary finds its
// like there (name, size and address), its lines and symbols would describe other code, so it
// is refused and why says which section differs.
bool joinCodeWithDebugFile(const std::string& binaryPath, const ElfFile& binary, const std::string& debugPath,
                           const ElfFile& debug, const std::string& objcopy, const fs::path& joined, std::string& why)
{
    std::map<std::string, const ElfSection*> debugSections;
    for (const ElfSection& section : debug.sections)
        debugSections.emplace(section.name, &section);
    std::vector<std::string> arguments{objcopy};
    int count = 0;
    bool code = false;
    for (const ElfSection& section : binary.sections) {
        if (!section.hasBytes || section.size == 0)
            continue;
        const auto found = debugSections.find(section.name);
        const ElfSection* like = found == debugSections.end() ? nullptr : found->second;
        if (!like || like->size != section.size || like->address != section.address) {
            if (!section.code)
                continue;
            why = codeSectionElsewhere(section.name, section.size, section.address, like);
            return false;
        }
        const fs::path bytes = joined.parent_path() / ("section-" + std::to_string(count++));
        if (!copyBytes(binaryPath, section.fileOffset, section.size, bytes)) {
            why = "cannot copy the section " + section.name + " into a scratch file";
            return false;
        }
        const char* flags = section.code ? "=alloc,load,readonly,code,contents" : "=alloc,load,data,contents";
        arguments.insert(arguments.end(), {"--set-section-flags", section.name + flags, "--update-section",
                                           section.name + "=" + bytes.string()});
        code = code || section.code;
    }
    if (!code) {
        why = "the binary has no code section to join with it";
        return false;
    }
    arguments.insert(arguments.end(), {debugPath, joined.string()});
    return runOnScratchCopy(
        arguments, joined.parent_path(), [](std::string_view) { return true; }, why);
}

} // namespace

std::vector<std::string> objdumpArguments(const std::string& objdump, const std::string& binary)
{
    std::vector<std::string> arguments{objdump, "-h", "-d", "-l", "--inlines", "-C", "--no-show-raw-insn"};
#if defined(__x86_64__) || defined(__i386__)
    arguments.insert(arguments.end(), {"-M", "intel"});
#endif
    arguments.push_back(binary);
    return arguments;
}

bool disassemble(const std::string& binary, const DisassemblyTools& tools, Disassembly& out,
                 const std::function<bool(std::string_view)>& onListing, std::string& error)
{
    out = Disassembly{};
    ElfFile elf;
    std::string elfError;
    int exitCode = -1;
    const auto refused = [&](bool listed) {
        out.binaryUnreadable = !listed && exitCode > 0;
        return listed;
    };
    if (!readElfFile(binary, elf, elfError))
        return refused(runProgram(objdumpArguments(tools.objdump, binary), onListing, error, nullptr, &exitCode));
    // objdump lists a cut-off section as far as the file goes, and the samples past it would
    // count outside every function without a word.
    for (const ElfSection& section : elf.sections) {
        if (section.code && section.hasBytes &&
            (section.fileOffset > elf.fileSize || section.size > elf.fileSize - section.fileOffset)) {
            error = binary + " is cut off: its code section " + section.name + " (" + hexNumber(section.size) +
                    " bytes from offset " + hexNumber(section.fileOffset) + ") ends past the end of the file (" +
                    hexNumber(elf.fileSize) + " bytes)";
            out.binaryUnreadable = true;
            return false;
        }
    }

    const ElfFile* symbols = &elf;
    std::string listed = binary;
    ScratchFolder scratch;
    std::string debugPath;
    std::optional<ElfFile> debug;
    if (!elf.hasSymbolTable || !elf.hasLineTable)
        debug = findDebugFile(elf, tools.debugDirectory, debugPath);
    if (debug) {
        const fs::path name = fs::path(binary).filename();
        std::string why = "cannot create a scratch folder";
        std::error_code tempError;
        const fs::path temp = fs::temp_directory_path(tempError);
        if (!tempError && scratch.create(temp / "brisel-make-result") &&
            joinCodeWithDebugFile(binary, elf, debugPath, *debug, tools.objcopy, scratch.path() / name, why)) {
            symbols = &*debug;
            listed = (scratch.path() / name).string();
            out.debugFile = debugPath;
        } else {
            out.debugFileNote = "the debug file " + debugPath + " is passed over: " + why;
        }
    }
    out.symbols = CodeSymbols{fs::path(binary).filename().string(), symbols->symbolSizes};
    if (!out.debugFile.empty())
        return refused(
            runOnScratchCopy(objdumpArguments(tools.objdump, listed), scratch.path(), onListing, error, &exitCode));
    return refused(runProgram(objdumpArguments(tools.objdump, listed), onListing, error, nullptr, &exitCode));
}

} // namespace brisel_make_result
