#include "make_result/result_maker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The C library declares basename() already, in C++ as two overloads that libiberty's own
// declaration would clash with.
#define HAVE_DECL_BASENAME 1
#include <libiberty/demangle.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <tuple>

#include "make_result/elf_file.h"
#include "make_result/output_folder.h"
#include "sova/strings.h"
#include "tarn/result_writer.h"

namespace brisel_make_result {

namespace fs = std::filesystem;
using namespace tarn_1_18;
using SOVA_2_9::strings::utf16_to_utf8;
using SOVA_2_9::strings::utf8_to_utf16;

namespace {

// Larger files are recorded without their text.
constexpr std::uintmax_t kMaxSourceBytes = 16 * 1024 * 1024;

std::wstring wide(const std::string& text)
{
    return utf8_to_utf16(text);
}

std::optional<std::string> readSourceText(const std::string& recordedPath, const MakeOptions& options)
{
    std::vector<fs::path> candidates{recordedPath};
    const fs::path fileName = fs::path(recordedPath).filename();
    if (!fileName.empty())
        for (const std::string& dir : options.sourceDirectories)
            candidates.push_back(fs::path(dir) / fileName);
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec) || fs::file_size(candidate, ec) > kMaxSourceBytes || ec)
            continue;
        std::ifstream in(candidate, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad())
            continue;
        return text.str();
    }
    return std::nullopt;
}

bool isSpinName(const std::string& spin, const std::string& function)
{
    return spin == function || spin == std::string_view(function).substr(0, function.find('('));
}

bool isSpinFunction(const std::string& name, const MakeOptions& options)
{
    return std::any_of(options.spinFunctions.begin(), options.spinFunctions.end(),
                       [&](const std::string& spin) { return isSpinName(spin, name); });
}

// A cold part is no function of its own: a sample in it spins as its function does.
bool namesAFunction(const std::string& spin, const Listing& listing)
{
    return std::any_of(listing.functions.begin(), listing.functions.end(), [&](const ListedFunction& function) {
        return function.partOf < 0 && isSpinName(spin, function.name);
    });
}

// The function of code whose address is rva, its cold parts counted to the function they were
// split from; null outside every function.
const ListedFunction* functionAt(const Listing& code, std::uint64_t rva)
{
    auto it = std::upper_bound(code.functions.begin(), code.functions.end(), rva,
                               [](std::uint64_t address, const ListedFunction& f) { return address < f.start; });
    if (it == code.functions.begin() || rva >= std::prev(it)->end)
        return nullptr;
    const ListedFunction* function = &*std::prev(it);
    return function->partOf >= 0 ? &code.functions[static_cast<std::size_t>(function->partOf)] : function;
}

// Code that is not the code sampled leaves most samples outside every function. Only modules
// with a listing count: samples in code nobody could list (the vDSO, an unreadable library) say
// nothing about the listings.
bool checkSamplesFallInFunctions(const std::vector<const Listing*>& listings, const SampleFile& samples,
                                 const MakeOptions& options, std::string& error)
{
    std::vector<std::size_t> listed(listings.size(), 0), outside(listings.size(), 0);
    for (const Sample& sample : samples.samples) {
        const std::size_t module = static_cast<std::size_t>(sample.module);
        if (!listings[module])
            continue;
        ++listed[module];
        outside[module] += functionAt(*listings[module], sample.rva) ? 0 : 1;
    }
    std::size_t listedSum = 0, outsideSum = 0, worst = 0;
    for (std::size_t module = 0; module < listings.size(); ++module) {
        listedSum += listed[module];
        outsideSum += outside[module];
        worst = outside[module] > outside[worst] ? module : worst;
    }
    if (outsideSum * 2 <= listedSum)
        return true;
    const std::string counts = std::to_string(outsideSum) + " of the " + std::to_string(listedSum) +
                               " samples in listed code fall outside every function (" +
                               std::to_string(outside[worst]) + " of " + std::to_string(listed[worst]) + " in " +
                               samples.modules[worst].path + ")";
    if (options.allowSamplesOutside) {
        std::fprintf(stderr, "brisel-make-result: warning: %s; the result is written as --allow-samples-outside asks\n",
                     counts.c_str());
        return true;
    }
    error = counts + ": the code listed is not the code that was sampled; pass --allow-samples-outside to write "
                     "the result anyway";
    return false;
}

struct SampleKey {
    std::int64_t thread = 0;
    std::int64_t module = 0;
    std::uint64_t rva = 0;
    bool spin = false;
    bool operator<(const SampleKey& other) const
    {
        return std::tie(thread, module, rva, spin) < std::tie(other.thread, other.module, other.rva, other.spin);
    }
};

struct SampleSum {
    NanosecondSum nanoseconds = 0;
    std::uint64_t count = 0;
};

// Writes the code part of the result for one module at a time: source files, functions with
// their code ranges, instructions.
class CodeWriter {
public:
    CodeWriter(ResultWriter& writer, const MakeOptions& options, MakeSummary& summary)
        : m_writer(writer), m_options(options), m_summary(summary)
    {
    }

    // On failure error says why.
    bool write(const Listing& listing, std::int64_t module, std::string& error)
    {
        std::vector<std::int64_t> fileIds;
        for (const std::string& path : listing.files)
            fileIds.push_back(sourceFileId(path));

        // A function and the cold parts split off from it form one function: its first code
        // range is its own, the parts follow in address order.
        const std::vector<std::vector<std::size_t>> parts = functionParts(listing.functions);
        for (std::size_t i = 0; i < listing.functions.size(); ++i) {
            const ListedFunction& function = listing.functions[i];
            if (function.partOf >= 0)
                continue;
            const int file = function.sourceFileIndex;
            const std::int64_t functionId =
                m_writer.addFunction(wide(function.name), file >= 0 ? fileIds[static_cast<std::size_t>(file)] : 0,
                                     function.firstLine, file >= 0 ? function.lastLine - function.firstLine + 1 : 0);
            const std::int64_t instance = m_writer.addFunctionInstance(functionId, module);
            for (std::size_t part : parts[i])
                m_writer.addCodeRange(instance, {module, listing.functions[part].start, listing.functions[part].end});
            ++m_summary.functions;
        }

        // The instructions come as the listing has them, a few at a time.
        return forEachInstruction(
            listing,
            [&](const ListedInstruction& insn) {
                Instruction record;
                record.moduleId = module;
                record.rva = insn.address;
                record.size = insn.size;
                record.text = wide(insn.text);
                record.label = wide(insn.label);
                record.jumpTarget = insn.jumpTarget;
                // An instruction stands on the line of its function that it does the work of: for
                // inlined code the call site, so that a function's source view holds every sample of
                // its code. Only where the listing does not name the call site does inlined code keep
                // its own line.
                const bool outer = insn.outerFileIndex >= 0 && insn.outerLine > 0;
                const int file = outer ? insn.outerFileIndex : insn.fileIndex;
                const std::uint64_t line = outer ? insn.outerLine : insn.line;
                if (file >= 0 && line > 0) {
                    record.sourceFileId = fileIds[static_cast<std::size_t>(file)];
                    record.line = line;
                }
                m_writer.addInstruction(record);
                ++m_summary.instructions;
                return true;
            },
            error);
    }

private:
    std::int64_t sourceFileId(const std::string& path)
    {
        auto known = m_sourceFiles.find(path);
        if (known != m_sourceFiles.end())
            return known->second;
        const std::optional<std::string> text = readSourceText(path, m_options);
        const std::int64_t id = m_writer.addSourceFile(wide(fs::path(path).filename().string()), wide(path),
                                                       text ? std::optional<std::wstring>(wide(*text)) : std::nullopt);
        m_summary.sourceFiles += 1;
        m_summary.sourceFilesWithText += text ? 1 : 0;
        m_sourceFiles.emplace(path, id);
        return id;
    }

    ResultWriter& m_writer;
    const MakeOptions& m_options;
    MakeSummary& m_summary;
    std::map<std::string, std::int64_t> m_sourceFiles;
};

void warnUnchecked(const std::string& sampled, const std::string& why, const std::string& given)
{
    std::fprintf(stderr,
                 "brisel-make-result: warning: the samples were taken of %s, which %s: whether %s the program "
                 "sampled could not be checked\n",
                 sampled.c_str(), why.c_str(), given.c_str());
}

// The build id of the ELF file at path; empty when it has none or is no ELF file.
std::string buildIdOf(const std::string& path)
{
    ElfFile file;
    std::string error;
    return readElfFile(path, file, error) ? file.buildId : std::string();
}

// Why the file at path cannot be opened for reading; empty when it can. A FIFO put there since it
// was looked at is not waited for.
std::string whyUnreadable(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return strerror(errno);
    close(fd);
    return {};
}

// A demangled name as the demangler writes it, a piece at a time, up to limit characters.
struct DemangledText {
    std::string text;
    std::size_t limit = 0;
    std::jmp_buf* tooLong = nullptr;
};

void appendDemangled(const char* piece, std::size_t size, void* opaque)
{
    auto* const out = static_cast<DemangledText*>(opaque);
    if (size > out->limit - out->text.size())
        std::longjmp(*out->tooLong, 1);
    out->text.append(piece, size);
}

// Demangles mangled into out as objdump -C does, giving up as soon as the text would grow past
// out.limit: a mangled name of a few hundred bytes can stand for gigabytes of text, each use of
// an earlier template argument repeating it whole. The demangler keeps all it works with on the
// stack, so leaving it from the middle loses nothing. Answers 1 for a name demangled, 0 for one
// that is no mangled name, -1 for one given up.
int demangleWithin(const char* mangled, DemangledText& out)
{
    std::jmp_buf tooLong;
    out.tooLong = &tooLong;
    if (setjmp(tooLong) != 0)
        return -1;
    return cplus_demangle_v3_callback(mangled, DMGL_PARAMS | DMGL_ANSI, appendDemangled, &out) ? 1 : 0;
}

// A symbol's name as a listing made with -C names it: demangled, without a symbol version; none
// where it would be longer than limit characters.
std::optional<std::string> listedName(const std::string& symbol, std::size_t limit)
{
    std::string name = symbol.substr(0, symbol.find('@'));
    if (name.rfind("_Z", 0) == 0) {
        DemangledText out;
        out.limit = limit;
        const int demangled = demangleWithin(name.c_str(), out);
        if (demangled < 0)
            return std::nullopt;
        if (demangled > 0)
            return std::move(out.text);
    }
    return name.size() <= limit ? std::optional<std::string>(std::move(name)) : std::nullopt;
}

// The first function of the listing whose label does not stand where a symbol of its name does
// in file, whose symbols are given, naming it and both places; empty when none does. Only names
// the symbol tables hold are compared: what objdump names by itself (PLT stubs, "name@plt") and a
// name it demangles otherwise say nothing. A file stripped of its static functions (to its
// dynamic symbols, or to its global ones) may have been listed before it was stripped, with the
// static functions too, some of them named as an exported one: there the static one's label
// (where the file has no symbol) says nothing where the listing labels the name where the file
// has it too. compared counts the functions compared.
std::string functionMismatch(const Listing& listing, const ElfFile& file, const SymbolAddresses& symbols,
                             std::size_t& compared)
{
    // The labels of each name, without a symbol version. A symbol's name longer than every label
    // matches none, and one outside the code is no label: neither is demangled.
    std::map<std::string, std::vector<std::uint64_t>, std::less<>> labelled;
    std::size_t longestLabel = 0;
    for (const ListedFunction& function : listing.functions) {
        labelled[function.name.substr(0, function.name.find('@'))].push_back(function.labelAddress);
        longestLabel = std::max(longestLabel, function.name.size());
    }
    const auto inCode = [&](std::uint64_t address) {
        return std::any_of(file.sections.begin(), file.sections.end(), [&](const ElfSection& section) {
            return section.code && address >= section.address && address - section.address < section.size;
        });
    };
    SymbolAddresses byName;
    for (const auto& [symbol, addresses] : symbols) {
        if (std::none_of(addresses.begin(), addresses.end(), inCode))
            continue;
        std::optional<std::string> name = listedName(symbol, longestLabel);
        if (!name)
            continue;
        std::vector<std::uint64_t>& all = byName[*name];
        std::copy_if(addresses.begin(), addresses.end(), std::back_inserter(all), inCode);
    }
    // A symbol of both tables is named once.
    for (auto& [name, addresses] : byName) {
        std::sort(addresses.begin(), addresses.end());
        addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    }
    compared = 0;
    for (const ListedFunction& function : listing.functions) {
        if (function.name.find('@') != std::string::npos)
            continue;
        const auto there = byName.find(function.name);
        if (there == byName.end())
            continue;
        const std::vector<std::uint64_t>& addresses = there->second;
        const std::uint64_t label = function.labelAddress;
        const bool same = std::find(addresses.begin(), addresses.end(), label) != addresses.end();
        if (!same && !file.hasLocalFunctions && !file.symbolSizes.count(label)) {
            const std::vector<std::uint64_t>& labels = labelled.at(function.name);
            if (std::any_of(labels.begin(), labels.end(), [&](std::uint64_t other) {
                    return std::find(addresses.begin(), addresses.end(), other) != addresses.end();
                }))
                continue;
        }
        ++compared;
        if (same)
            continue;
        std::string places;
        for (std::uint64_t address : addresses)
            places += (places.empty() ? "" : ", ") + hexNumber(address);
        return "its function " + function.name + " (at " + hexNumber(label) + ") is at " + places + " there";
    }
    return {};
}

// The first code section of file that its like in other does not match (name, address, size,
// bytes), naming it; empty when every one matches, and every code section of other has its like
// in file.
std::string codeMismatch(const std::string& path, const ElfFile& file, const std::string& otherPath,
                         const ElfFile& other)
{
    const auto codeOf = [](const ElfFile& elf) {
        std::map<std::string, const ElfSection*> code;
        for (const ElfSection& section : elf.sections)
            if (section.code && section.hasBytes)
                code.emplace(section.name, &section);
        return code;
    };
    const auto mine = codeOf(file), theirs = codeOf(other);
    for (const auto& [name, section] : mine) {
        const auto like = theirs.find(name);
        if (like == theirs.end() || like->second->size != section->size || like->second->address != section->address)
            return codeSectionElsewhere(name, section->size, section->address,
                                        like == theirs.end() ? nullptr : like->second);
    }
    for (const auto& [name, section] : theirs)
        if (!mine.count(name))
            return "it has no code section " + name;
    // A file that cannot be opened (again) cannot be read whole either.
    std::string why;
    const int in = openRegularFile(path, why), otherIn = openRegularFile(otherPath, why);
    const auto closeBoth = [&] {
        for (int fd : {in, otherIn})
            if (fd >= 0)
                close(fd);
    };
    std::vector<char> bytes(1 << 16), otherBytes(1 << 16);
    for (const auto& [name, section] : mine) {
        const ElfSection& like = *theirs.at(name);
        for (std::uint64_t done = 0; done < section->size;) {
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), section->size - done));
            if (!readAt(in, section->fileOffset + done, bytes.data(), chunk) ||
                !readAt(otherIn, like.fileOffset + done, otherBytes.data(), chunk)) {
                closeBoth();
                return "its code section " + name + " cannot be read whole";
            }
            const auto differ =
                std::mismatch(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(chunk), otherBytes.begin());
            if (differ.first != bytes.begin() + static_cast<std::ptrdiff_t>(chunk)) {
                closeBoth();
                return "the code of its section " + name + " differs from the code there at " +
                       hexNumber(section->address + done + static_cast<std::uint64_t>(differ.first - bytes.begin()));
            }
            done += chunk;
        }
    }
    closeBoth();
    return {};
}

bool isLater(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The first code section of the listing that does not lie in file as it does in the listing;
// empty when every one does.
std::string codeSectionMismatch(const Listing& listing, const ElfFile& file)
{
    for (const ListedSection& listed : listing.sections) {
        if (!listed.code)
            continue;
        const auto same = std::find_if(file.sections.begin(), file.sections.end(),
                                       [&](const ElfSection& section) { return section.name == listed.name; });
        if (same != file.sections.end() && same->size == listed.size && same->address == listed.address)
            continue;
        return codeSectionElsewhere(listed.name, listed.size, listed.address,
                                    same == file.sections.end() ? nullptr : &*same);
    }
    return {};
}

} // namespace

std::string onOtherInstructions(bool onlyStatusChanged)
{
    return onlyStatusChanged ? "may stand on other instructions than those sampled (build ids recorded in the sample "
                               "file make this check exact)"
                             : "most likely stand on other instructions than those sampled";
}

std::string whyNotTheFileSampled(const SampledModule& module, const std::string& samplesPath, bool* onlyStatusChanged)
{
    if (onlyStatusChanged)
        *onlyStatusChanged = false;
    struct stat file;
    if (stat(module.path.c_str(), &file) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "is no longer there"
                                                   : "cannot be read (" + std::string(strerror(errno)) + ")";
    if (!S_ISREG(file.st_mode))
        return "is not a regular file";
    // The build id recorded at the run says which build was sampled, whatever became of the
    // file's dates since.
    if (!module.buildId.empty()) {
        if (const std::string why = whyUnreadable(module.path); !why.empty())
            return "cannot be read (" + why + ")";
        const std::string now = buildIdOf(module.path);
        if (now == module.buildId)
            return {};
        return now.empty() ? "has no build id now (the build sampled had " + module.buildId + ")"
                           : "is another build now (build id " + now + ", not " + module.buildId + " as sampled)";
    }
    // Without one, the sample file's own time stands for the run's. A copy that keeps its
    // source's time (cp -p, install -p, tar, rsync -a, a package update) sets the modification
    // time back, but not the change time.
    struct stat run;
    if (stat(samplesPath.c_str(), &run) != 0)
        return {};
    if (isLater(file.st_mtim, run.st_mtim))
        return "was written after they were taken (it is newer than " + samplesPath + ")";
    if (!isLater(file.st_ctim, run.st_mtim))
        return {};
    // Only its change time moved: a copy with its time, or a chmod, a new hard link, a restore.
    if (onlyStatusChanged)
        *onlyStatusChanged = true;
    return "had its status changed after " + samplesPath + " was written";
}

bool checkSamplesOfProgram(const SampleFile& samples, const std::string& samplesPath, const std::string& programPath,
                           std::string& error)
{
    const SampledModule& sampledModule = samples.modules.front();
    const std::string& sampled = sampledModule.path;
    // What cannot be read has no build id or code to tell.
    if (const std::string why = whyUnreadable(programPath); !why.empty()) {
        error = "cannot read " + programPath + ": " + why;
        return false;
    }
    if (!sampledModule.buildId.empty()) {
        const std::string given = buildIdOf(programPath);
        if (given == sampledModule.buildId)
            return true;
        error = "the samples were taken of " + sampled + " (build id " + sampledModule.buildId + "), not of " +
                programPath + (given.empty() ? ", which has no build id" : " (build id " + given + ")");
        return false;
    }
    std::error_code ec;
    bool onlyStatusChanged = false;
    if (const std::string why = whyNotTheFileSampled(sampledModule, samplesPath, &onlyStatusChanged); !why.empty()) {
        if (fs::equivalent(sampled, programPath, ec))
            std::fprintf(stderr,
                         "brisel-make-result: warning: the samples were taken of %s, which %s: the samples %s\n",
                         sampled.c_str(), why.c_str(), onOtherInstructions(onlyStatusChanged).c_str());
        else
            warnUnchecked(sampled, why, programPath + " is");
        return true;
    }
    if (fs::equivalent(sampled, programPath, ec))
        return true;
    // A program copied or moved since the run is still the program sampled when its build id
    // says so; a file of another build is not, whatever its name.
    const std::string given = buildIdOf(programPath), atPath = buildIdOf(sampled);
    if (!given.empty() && !atPath.empty()) {
        if (given == atPath)
            return true;
        error = "the samples were taken of " + sampled + ", not of " + programPath + " (their build ids differ)";
        return false;
    }
    // Where no build id decides, the code does.
    ElfFile sampledFile, givenFile;
    std::string elfError;
    if (readElfFile(sampled, sampledFile, elfError) && readElfFile(programPath, givenFile, elfError)) {
        const std::string mismatch = codeMismatch(programPath, givenFile, sampled, sampledFile);
        if (mismatch.empty())
            return true;
        error = "the samples were taken of " + sampled + ", not of " + programPath + ": " + mismatch;
        return false;
    }
    if (fs::path(sampled).filename() == fs::path(programPath).filename())
        return true;
    error = "the samples were taken of " + sampled + ", not of " + programPath;
    return false;
}

bool checkSamplesOfListing(const SampleFile& samples, const std::string& samplesPath, const Listing& listing,
                           const std::string& listingPath, std::string& error)
{
    const SampledModule& sampledModule = samples.modules.front();
    const std::string& sampled = sampledModule.path;
    // The section table is objdump's own account of the file it listed, the labels its symbols'.
    ElfFile file;
    SymbolAddresses symbols;
    std::string elfError;
    const bool elf = readElfFile(sampled, file, elfError, &symbols);
    std::size_t functionsCompared = 0;
    std::string mismatch = elf && !listing.sections.empty() ? codeSectionMismatch(listing, file) : std::string();
    if (elf && mismatch.empty())
        mismatch = functionMismatch(listing, file, symbols, functionsCompared);
    const bool ofThatFile = elf && mismatch.empty() && (!listing.sections.empty() || functionsCompared > 0);
    if (const std::string why = whyNotTheFileSampled(sampledModule, samplesPath); !why.empty()) {
        // Of another build than recorded, and the listing lies in it as its sections and labels
        // say. A listing names no build id, and a rebuild after an edit of a string, a comment or
        // a constant keeps the code where it was: the listing may be of either build.
        if (!sampledModule.buildId.empty() && ofThatFile) {
            std::fprintf(stderr,
                         "brisel-make-result: warning: the listing %s matches the build now at %s (%s), which is not "
                         "the build sampled (build id %s): the result is right only if the listing was made of the "
                         "build sampled, before that rebuild\n",
                         listingPath.c_str(), sampled.c_str(),
                         (file.buildId.empty() ? "which has no build id" : "build id " + file.buildId).c_str(),
                         sampledModule.buildId.c_str());
            return true;
        }
        warnUnchecked(sampled, why,
                      "the listing " + listingPath +
                          (listing.programPath.empty() ? std::string() : " (of " + listing.programPath + ")") +
                          " is of");
        return true;
    }
    if (!mismatch.empty()) {
        error = "the listing " + listingPath + " is not of " + sampled + ", the program sampled: " + mismatch;
        return false;
    }
    if (elf && !listing.sections.empty())
        return true;
    if (listing.programPath.empty() || fs::path(sampled).filename() == fs::path(listing.programPath).filename())
        return true;
    error = "the listing is of " + listing.programPath + ", but the samples were taken of " + sampled;
    return false;
}

bool makeResult(const Listing& listing, const std::vector<LibraryListing>& libraries, const SampleFile& samples,
                const MakeOptions& options, OutputFolder& output, MakeSummary& summary, std::string& error)
{
    summary = MakeSummary{};
    // A spin function that names nothing is a misspelling, and would quietly leave the views
    // without spin time.
    for (const std::string& spin : options.spinFunctions) {
        if (!namesAFunction(spin, listing) &&
            std::none_of(libraries.begin(), libraries.end(),
                         [&](const LibraryListing& library) { return namesAFunction(spin, library.listing); })) {
            error = "--spin-function " + spin +
                    " names no function (it must be a function's whole name or the part before its parameters)";
            return false;
        }
    }
    // The code of every module that has a listing.
    std::vector<const Listing*> listings(samples.modules.size(), nullptr);
    listings.front() = &listing;
    for (const LibraryListing& library : libraries)
        if (library.module > 0 && static_cast<std::size_t>(library.module) < listings.size())
            listings[static_cast<std::size_t>(library.module)] = &library.listing;
    if (!checkSamplesFallInFunctions(listings, samples, options, error))
        return false;
    std::string displayName = options.displayName;
    if (displayName.empty()) {
        fs::path folder = fs::path(options.outputDirectory).lexically_normal();
        if (!folder.has_filename())
            folder = folder.parent_path();
        displayName = folder.filename().string();
    }

    ResultWriter writer;
    writer.create(wide(output.target().string()), wide(displayName));

    const std::int64_t cpuTime = writer.addMetric({kCpuTimeMetric, L"CPU Time", HT_TIME, VT_REAL, 0, std::nullopt});
    const std::int64_t effectiveTime =
        writer.addMetric({kEffectiveTimeMetric, L"Effective Time", HT_TIME, VT_REAL, cpuTime, Rgb{58, 134, 80}});
    const std::int64_t spinTime =
        writer.addMetric({kSpinTimeMetric, L"Spin Time", HT_TIME, VT_REAL, cpuTime, Rgb{204, 62, 49}});
    const std::int64_t sampleCount =
        writer.addMetric({kSampleCountMetric, L"Sample Count", HT_COUNT, VT_INTEGER, 0, std::nullopt});

    std::vector<std::int64_t> moduleIds;
    for (const SampledModule& module : samples.modules)
        moduleIds.push_back(writer.addModule(wide(fs::path(module.path).filename().string()), wide(module.path)));
    summary.modules = moduleIds.size();

    // Source files are shared across modules.
    CodeWriter code(writer, options, summary);
    for (std::size_t module = 0; module < listings.size(); ++module)
        if (listings[module] && !code.write(*listings[module], moduleIds[module], error))
            return false;

    std::map<std::int64_t, std::int64_t> threadIds;
    for (const SampledThreadInfo& thread : samples.threads)
        threadIds[thread.osId] = writer.addThread(thread.osId, wide(thread.name));
    summary.threads = threadIds.size();

    // Samples at one place of one thread become one row per metric; nanoseconds are summed as
    // integers so the seconds stored do not depend on the order of the samples.
    std::map<SampleKey, SampleSum> sums;
    for (const Sample& sample : samples.samples) {
        SampleKey key{threadIds[sample.threadOsId], moduleIds[static_cast<std::size_t>(sample.module)], sample.rva,
                      false};
        // A cold part spins when the function it belongs to does.
        const Listing* code = listings[static_cast<std::size_t>(sample.module)];
        const ListedFunction* function = code ? functionAt(*code, sample.rva) : nullptr;
        key.spin = function && isSpinFunction(function->name, options);
        SampleSum& sum = sums[key];
        sum.nanoseconds += sample.cpuNanoseconds;
        sum.count += 1;
        summary.samples += 1;
        summary.spinSamples += key.spin ? 1 : 0;
        summary.samplesOutsideProgram += function ? 0 : 1;
        summary.cpuNanoseconds += sample.cpuNanoseconds;
        summary.spinNanoseconds += key.spin ? sample.cpuNanoseconds : 0;
    }
    for (const auto& [key, sum] : sums) {
        writer.addSample(key.thread, key.module, key.rva, key.spin ? spinTime : effectiveTime,
                         static_cast<double>(sum.nanoseconds) / 1e9);
        writer.addSample(key.thread, key.module, key.rva, sampleCount, static_cast<double>(sum.count));
    }

    if (writer.commit() != TN_OK) {
        error = "cannot write the result: " + utf16_to_utf8(writer.errorText());
        return false;
    }
    return output.finish(error);
}

} // namespace brisel_make_result
