// brisel-make-result on small binaries the tests build with the project's compiler: a library
// stripped to its dynamic symbols, the same library with its debug file (or one of another build)
// in a folder that stands in for the system's debug folder, binaries cut off inside their code,
// and a function with code inlined from another file and its own; and the tool's memory, told by
// a small program built here.
#include <elf.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "host/make_result_test_util.h"
#include "make_result/disassembly.h"
#include "make_result/elf_file.h"
#include "make_result/run_program.h"
#include "support/as_other_user.h"
#include "support/bounded_wait.h"

using namespace tarn_1_18;
using namespace brisel_test;
namespace fs = std::filesystem;

namespace {

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(value));
    return text;
}

// A listing of count instructions in functions of a hundred, each under the chain of call sites
// of code inlined from deep inside the standard library, as objdump -l --inlines prints them.
std::string generatedListing(std::size_t count)
{
    std::string text = "Disassembly of section .text:\n";
    char line[512];
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long long address = 0x10000 + 8 * i;
        if (i % 100 == 0) {
            std::snprintf(line, sizeof(line), "\n%016llx <generated_%zu>:\n", address, i / 100);
            text += line;
        }
        std::snprintf(line, sizeof(line), "/usr/include/c++/12/bits/stl_vector.h:%zu (discriminator 2)\n",
                      100 + i % 900);
        text += line;
        for (int depth = 0; depth < 8; ++depth) {
            std::snprintf(line, sizeof(line),
                          "inlined by /usr/include/c++/12/bits/vector.tcc:%d (_ZNSt6vectorISt4pairINSt7__cxx1112basic_"
                          "stringIcSt11char_traitsIcESaIcEEEmESaIS7_EE17_M_realloc_insertIJS7_EEEvN9__gnu_cxx17__"
                          "normal_iteratorIPS7_S9_EEDpOT_)\n",
                          400 + depth);
            text += line;
        }
        const std::size_t callee = (i * 7919) % count;
        std::snprintf(line, sizeof(line),
                      "inlined by /src/generated/functions.cpp:%zu (generated)\n   %llx:\tcall   %llx "
                      "<generated_%zu+0x%zx>\n",
                      1 + i % 5000, address, 0x10000 + 8ull * callee, callee / 100, 8 * (callee % 100));
        text += line;
    }
    return text;
}

struct Symbol {
    std::uint64_t address = 0, size = 0;
};

// Where a function of binary starts, by its symbols (of both tables: one place).
std::string addressOf(const fs::path& binary, const std::string& function)
{
    brisel_make_result::ElfFile elf;
    brisel_make_result::SymbolAddresses symbols;
    std::string error;
    EXPECT_TRUE(brisel_make_result::readElfFile(binary.string(), elf, error, &symbols)) << error;
    const std::vector<std::uint64_t>& places = symbols[function];
    EXPECT_FALSE(places.empty()) << function;
    EXPECT_EQ(std::count(places.begin(), places.end(), places.empty() ? 0 : places.front()),
              static_cast<std::ptrdiff_t>(places.size()))
        << function;
    return places.empty() ? std::string() : brisel_make_result::hexNumber(places.front());
}

// What a run says of a listing that lies in the file at the sampled path, of another build than
// the one sampled: it may be of either.
std::string matchesTheBuildNow(const fs::path& listing, const fs::path& sampled, const std::string& idNow,
                               const std::string& idSampled)
{
    return "brisel-make-result: warning: the listing " + listing.string() + " matches the build now at " +
           sampled.string() + " (build id " + idNow + "), which is not the build sampled (build id " + idSampled +
           "): the result is right only if the listing was made of the build sampled, before that rebuild\n";
}

// Each code section of binary: its name, address and size.
std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> codeSectionsOf(const fs::path& binary)
{
    brisel_make_result::ElfFile elf;
    std::string error;
    EXPECT_TRUE(brisel_make_result::readElfFile(binary.string(), elf, error)) << error;
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> code;
    for (const brisel_make_result::ElfSection& section : elf.sections)
        if (section.code)
            code.emplace_back(section.name, section.address, section.size);
    return code;
}

// The build id of binary; empty where it has none.
std::string buildIdOf(const fs::path& binary)
{
    brisel_make_result::ElfFile elf;
    std::string error;
    EXPECT_TRUE(brisel_make_result::readElfFile(binary.string(), elf, error)) << error;
    return elf.buildId;
}

class MakeResultOnBinaries : public ::testing::Test {
protected:
    // Runs a build tool; the test fails with its output when it fails.
    bool build(const std::string& program, const std::vector<std::string>& arguments) const
    {
        const ToolRun run = runTool(program, arguments, m_dir.path());
        EXPECT_EQ(run.exitCode, 0) << program << ": " << run.output;
        return run.exitCode == 0;
    }

    // stripped_library.c as libdemo.so with symbols and lines, a copy of it stripped to its dynamic
    // symbols, and a program to stand as the run's module 0.
    bool buildLibrary(const std::vector<std::string>& flags = {"-O1"})
    {
        const fs::path program = m_dir.file("main.c");
        writeBytes(program, "int main(void) { return 0; }\n");
        return build(BRISEL_TEST_CXX_COMPILER, {"-x", "c", "-o", m_program.string(), program.string()}) &&
               compileLibrary(m_library, flags) &&
               build(BRISEL_TEST_OBJCOPY, {"--strip-all", m_library.string(), m_stripped.string()}) && readSymbols();
    }

    bool compileLibrary(const fs::path& library, const std::vector<std::string>& flags) const
    {
        std::vector<std::string> arguments{
            "-x", "c", "-g", "-fPIC", "-shared", "-fno-toplevel-reorder", "-falign-functions=16", "-Wl,--build-id"};
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        arguments.insert(arguments.end(), {"-o", library.string(), makeResultData("stripped_library.c").string()});
        return build(BRISEL_TEST_CXX_COMPILER, arguments);
    }

    // A folder that stands in for the system's debug folder, with the debug file of binary (by
    // default libdemo.so itself) under libdemo.so's build id; answers the debug file's path, empty
    // when it could not be made.
    fs::path placeDebugFile(const fs::path& binary = {}) const
    {
        const std::string id = buildId();
        EXPECT_GT(id.size(), 2u);
        if (id.size() <= 2)
            return {};
        const fs::path debugFile = m_debugFolder / ".build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
        fs::create_directories(debugFile.parent_path());
        return build(BRISEL_TEST_OBJCOPY,
                     {"--only-keep-debug", (binary.empty() ? m_library : binary).string(), debugFile.string()})
                   ? debugFile
                   : fs::path();
    }

    bool readSymbols()
    {
        const ToolRun nm = runTool(BRISEL_TEST_NM, {"-S", m_library.string()}, m_dir.path());
        std::istringstream lines(nm.output);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string address, size, type, name;
            if (fields >> address >> size >> type >> name)
                m_symbols[name] = {std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16)};
        }
        return m_symbols.count("exportedFirst") && m_symbols.count("internalWork") && m_symbols.count("exportedSecond");
    }

    // The library's build id, from its note (namesz, descsz, type, "GNU\0", then the id).
    std::string buildId() const
    {
        const fs::path note = m_dir.file("build-id.note");
        if (!build(BRISEL_TEST_OBJCOPY, {"--dump-section", ".note.gnu.build-id=" + note.string(), m_library.string(),
                                         m_dir.file("scratch.o").string()}))
            return {};
        const std::string bytes = readBytes(note);
        std::string id;
        for (std::size_t i = 16; i < bytes.size(); ++i)
            id += hex(static_cast<unsigned char>(bytes[i]) >> 4) + hex(static_cast<unsigned char>(bytes[i]) & 15);
        return id;
    }

    // A run of the program with the stripped library as module 1 and a sample at the start of
    // each of its functions; environment as startTool takes it.
    ToolRun makeResult(const std::vector<std::string>& extra = {},
                       const std::vector<std::string>& environment = {}) const
    {
        const fs::path samples = m_dir.file("run.samples");
        std::string text =
            "samples 1\nmodule 0 " + m_program.string() + "\nmodule 1 " + m_stripped.string() + "\nthread 1 main\n";
        for (const char* name : {"exportedFirst", "internalWork", "exportedSecond"})
            text += "sample 1 1 0x" + hex(m_symbols.at(name).address) + " 1000000\n";
        writeBytes(samples, text);
        std::vector<std::string> arguments{"--program", m_program.string(), "--samples", samples.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(m_output.string());
        return runMakeResult(arguments, m_dir.path(), environment);
    }

    // Runs the tool with arguments under peak_memory, which tells the tool's peak memory alone,
    // into peakKb; AddressSanitizer frees what the tool frees at once, so as not to hide what it
    // holds.
    ToolRun runMeasured(const std::vector<std::string>& arguments, long& peakKb) const
    {
        const fs::path measure = m_dir.file("peak-memory"), peakFile = m_dir.file("peak.txt");
        if (!fs::exists(measure) && !build(BRISEL_TEST_CXX_COMPILER, {"-x", "c", "-o", measure.string(),
                                                                      makeResultData("peak_memory.c").string()}))
            return {};
        const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
        const std::vector<std::string> environment{
            "ASAN_OPTIONS=" + (sanitizerOptions ? std::string(sanitizerOptions) + ":" : "") + "quarantine_size_mb=0"};
        std::vector<std::string> measured{peakFile.string(), BRISEL_MAKE_RESULT_TOOL};
        measured.insert(measured.end(), arguments.begin(), arguments.end());
        const ToolRun tool = runTool(measure.string(), measured, m_dir.path(), environment);
        peakKb = tool.exitCode == 0 ? std::stol(readBytes(peakFile)) : 0;
        return tool;
    }

    // The function of the library at the start of the symbol name.
    FunctionInstance functionAt(const Result& result, const std::string& name) const
    {
        FunctionInstance instance;
        EXPECT_EQ(result.findFunctionInstanceAt(result.getModules()[1].id, m_symbols.at(name).address, instance), TN_OK)
            << name;
        return instance;
    }

    TempDir m_dir;
    const fs::path m_program = m_dir.file("program");
    const fs::path m_library = m_dir.file("libdemo.so");
    const fs::path m_stripped = m_dir.file("libstripped.so");
    const fs::path m_output = m_dir.file("result");
    const fs::path m_debugFolder = m_dir.file("debug");
    std::map<std::string, Symbol> m_symbols; // of libdemo.so
};

} // namespace

TEST_F(MakeResultOnBinaries, AStrippedLibrarysFunctionsEndWhereTheirSymbolsSay)
{
    ASSERT_TRUE(buildLibrary());
    const ToolRun tool = makeResult();
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_NE(tool.output.find("3 samples (0 spinning, 0 outside the program's functions)"), std::string::npos)
        << tool.output;
    const auto result = openResult(m_output);
    ASSERT_TRUE(result);
    const std::int64_t library = result->getModules()[1].id;

    // The exported functions end with their symbols (the padding after them aside); the
    // internal function between them is named after the library and its start.
    const Symbol first = m_symbols.at("exportedFirst"), internal = m_symbols.at("internalWork"),
                 second = m_symbols.at("exportedSecond");
    const FunctionInstance exportedFirst = functionAt(*result, "exportedFirst");
    EXPECT_EQ(exportedFirst.function.name, L"exportedFirst");
    ASSERT_EQ(exportedFirst.ranges.size(), 1u);
    EXPECT_EQ(exportedFirst.ranges[0].start, first.address);
    EXPECT_GE(exportedFirst.ranges[0].end, first.address + first.size);
    EXPECT_LE(exportedFirst.ranges[0].end, internal.address);

    const FunctionInstance uncovered = functionAt(*result, "internalWork");
    EXPECT_EQ(utf8(uncovered.function.name), "libstripped.so+0x" + hex(internal.address));
    ASSERT_EQ(uncovered.ranges.size(), 1u);
    EXPECT_EQ(uncovered.ranges[0].start, internal.address);
    EXPECT_LE(uncovered.ranges[0].end, second.address);

    const FunctionInstance exportedSecond = functionAt(*result, "exportedSecond");
    EXPECT_EQ(exportedSecond.function.name, L"exportedSecond");
    EXPECT_EQ(exportedSecond.ranges, (std::vector<CodeRange>{{library, second.address, second.address + second.size}}));

    // The sample in the internal function is there, at its place.
    const Metric* count = result->findMetric(L"SampleCount");
    ASSERT_TRUE(count);
    GroupedMetrics inInternal;
    ASSERT_EQ(result->queryMetrics({GB_ADDRESS, uncovered.ranges, 0, {}, {count->id}}, inInternal), TN_OK);
    EXPECT_EQ(dump(inInternal),
              (std::vector<std::string>{std::to_string(library) + "/0x" + hex(internal.address) + ": u1"}));
}

TEST_F(MakeResultOnBinaries, ASeparateDebugFileFoundByBuildIdGivesNamesAndLines)
{
    ASSERT_TRUE(buildLibrary());
    const fs::path debugFile = placeDebugFile();
    ASSERT_FALSE(debugFile.empty());

    const ToolRun tool = makeResult({"--debug-dir", m_debugFolder.string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_NE(tool.output.find("disassembled " + m_stripped.string() + " for its 3 samples with the debug file " +
                               debugFile.string()),
              std::string::npos)
        << tool.output;
    EXPECT_NE(tool.output.find("3 samples (0 spinning, 0 outside the program's functions)"), std::string::npos)
        << tool.output;
    const auto result = openResult(m_output);
    ASSERT_TRUE(result);

    // Every function has its own name, file and lines (the lines of stripped_library.c).
    struct Expected {
        const char* name;
        std::uint64_t firstLine, lastLine; // of the function's definition
    };
    for (const Expected& e :
         {Expected{"exportedFirst", 3, 6}, Expected{"internalWork", 8, 14}, Expected{"exportedSecond", 16, 19}}) {
        const FunctionInstance instance = functionAt(*result, e.name);
        EXPECT_EQ(utf8(instance.function.name), e.name);
        EXPECT_EQ(instance.ranges.front().start, m_symbols.at(e.name).address) << e.name;
        const SourceFile* source = result->findSourceFile(instance.function.sourceFileId);
        ASSERT_NE(source, nullptr) << e.name;
        EXPECT_EQ(source->name, L"stripped_library.c");
        EXPECT_GE(instance.function.startLine, e.firstLine) << e.name;
        EXPECT_GE(instance.function.lineCount, 1u) << e.name;
        EXPECT_LE(instance.function.startLine + instance.function.lineCount - 1, e.lastLine) << e.name;
    }
}

TEST_F(MakeResultOnBinaries, AFunctionsFileAndLinesAreItsOwnWhateverIsInlinedIntoIt)
{
    // demo::work begins with code inlined from inline_helper.h and inlines a lambda defined
    // above it (lines 6-10): neither gives its file or its lines (12-18).
    const fs::path program = m_dir.file("inline_work");
    ASSERT_TRUE(build(BRISEL_TEST_CXX_COMPILER,
                      {"-O2", "-g", "-o", program.string(), makeResultData("inline_work.cpp").string()}));
    const fs::path samples = m_dir.file("empty.samples");
    writeBytes(samples, "samples 1\nmodule 0 " + program.string() + "\nthread 1 main\n");
    const ToolRun tool =
        runMakeResult({"--program", program.string(), "--samples", samples.string(), m_output.string()}, m_dir.path());
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    const auto result = openResult(m_output);
    ASSERT_TRUE(result);
    const FunctionInstance work = onlyInstance(*result, L"int demo::work<int>(int)");
    const SourceFile* source = result->findSourceFile(work.function.sourceFileId);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->name, L"inline_work.cpp");
    EXPECT_GE(work.function.startLine, 12u);
    EXPECT_LE(work.function.startLine, 14u);
    EXPECT_GE(work.function.startLine + work.function.lineCount - 1, 17u);
    EXPECT_LE(work.function.startLine + work.function.lineCount - 1, 18u);

    // A sample on each of its instructions: those of the inlined code count on the lines of
    // demo::work that call it, so every one falls on a line of its source view.
    std::vector<Instruction> instructions;
    ASSERT_EQ(result->getInstructions(work.ranges.front(), instructions), TN_OK);
    ASSERT_GT(instructions.size(), 5u);
    std::string text = "samples 1\nmodule 0 " + program.string() + "\nthread 1 main\n";
    for (const Instruction& instruction : instructions)
        text += "sample 1 0 0x" + hex(instruction.rva) + " 1000000\n";
    writeBytes(samples, text);
    const fs::path sampled = m_dir.file("sampled");
    const ToolRun sampledTool =
        runMakeResult({"--program", program.string(), "--samples", samples.string(), sampled.string()}, m_dir.path());
    ASSERT_EQ(sampledTool.exitCode, 0) << sampledTool.output;
    const auto sampledResult = openResult(sampled);
    ASSERT_TRUE(sampledResult);
    const FunctionInstance sampledWork = onlyInstance(*sampledResult, L"int demo::work<int>(int)");
    const Metric* count = sampledResult->findMetric(L"SampleCount");
    ASSERT_TRUE(count);
    GroupedMetrics byLine;
    ASSERT_EQ(sampledResult->queryMetrics({GB_LINE, sampledWork.ranges, 0, {}, {count->id}}, byLine), TN_OK);
    const std::uint64_t firstLine = work.function.startLine,
                        lastLine = work.function.startLine + work.function.lineCount - 1;
    double onOwnLines = 0;
    for (const MetricRow& row : byLine.rows) {
        EXPECT_EQ(row.group, sampledWork.function.sourceFileId) << "line " << row.key;
        EXPECT_GE(row.key, firstLine);
        EXPECT_LE(row.key, lastLine);
        if (row.group == sampledWork.function.sourceFileId && row.key >= firstLine && row.key <= lastLine)
            onOwnLines += row.values[0].toDouble();
    }
    EXPECT_EQ(onOwnLines, static_cast<double>(instructions.size()));
}

TEST_F(MakeResultOnBinaries, ADebugFileIsLookedForWhenTheSymbolTableOrTheLinesAreMissing)
{
    ASSERT_TRUE(buildLibrary());
    const fs::path debugFile = placeDebugFile();
    struct Case {
        const char* what;
        std::vector<std::string> objcopy; // how the library is stripped
    };
    const Case cases[] = {
        {"a symbol table but no lines", {"--strip-debug"}},
        {"lines but no symbol table", {"--strip-all", "--keep-section=.debug_*"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.objcopy;
        arguments.insert(arguments.end(), {m_library.string(), m_stripped.string()});
        ASSERT_TRUE(build(BRISEL_TEST_OBJCOPY, arguments)) << c.what;
        fs::remove_all(m_output);
        const ToolRun tool = makeResult({"--debug-dir", m_debugFolder.string()});
        ASSERT_EQ(tool.exitCode, 0) << c.what << ": " << tool.output;
        EXPECT_NE(tool.output.find("with the debug file " + debugFile.string()), std::string::npos)
            << c.what << ": " << tool.output;
        const auto result = openResult(m_output);
        ASSERT_TRUE(result) << c.what;
        // The internal function has its name and its lines, which only both tables together give.
        const FunctionInstance internal = functionAt(*result, "internalWork");
        EXPECT_EQ(internal.function.name, L"internalWork") << c.what;
        const SourceFile* source = result->findSourceFile(internal.function.sourceFileId);
        ASSERT_NE(source, nullptr) << c.what;
        EXPECT_EQ(source->name, L"stripped_library.c") << c.what;
    }
}

TEST_F(MakeResultOnBinaries, ADebugFileOfAnotherBuildWithTheSameBuildIdIsPassedOver)
{
    // Both builds carry one build id; the other one is built without optimisation, so its code
    // has another size.
    const std::string sameId = "-Wl,--build-id=0x0123456789abcdef0123456789abcdef01234567";
    ASSERT_TRUE(buildLibrary({"-O1", sameId}));
    const fs::path other = m_dir.file("libother.so");
    ASSERT_TRUE(compileLibrary(other, {"-O0", sameId}));
    const fs::path debugFile = placeDebugFile(other);

    const ToolRun tool = makeResult({"--debug-dir", m_debugFolder.string()});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_NE(tool.output.find("brisel-make-result: note: " + m_stripped.string() + ": the debug file " +
                               debugFile.string() + " is passed over: its code section .text ("),
              std::string::npos)
        << tool.output;
    EXPECT_EQ(tool.output.find("with the debug file"), std::string::npos) << tool.output;
    EXPECT_NE(tool.output.find("3 samples (0 spinning, 0 outside the program's functions)"), std::string::npos)
        << tool.output;
    const auto result = openResult(m_output);
    ASSERT_TRUE(result);
    // The library's own dynamic symbols name its functions.
    EXPECT_EQ(functionAt(*result, "exportedFirst").function.name, L"exportedFirst");
    EXPECT_EQ(functionAt(*result, "exportedSecond").function.name, L"exportedSecond");
}

namespace {

// Moves the code section .text of a 64-bit ELF file so that it ends past the end of the file,
// as in a file cut off inside its code (its section headers kept).
void cutOffText(const fs::path& file)
{
    std::string bytes = readBytes(file);
    ASSERT_GE(bytes.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    ASSERT_LE(header.e_shoff + std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr), bytes.size());
    const auto sectionAt = [&](std::size_t i) { return header.e_shoff + i * sizeof(Elf64_Shdr); };
    Elf64_Shdr names;
    std::memcpy(&names, bytes.data() + sectionAt(header.e_shstrndx), sizeof(names));
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        std::memcpy(&section, bytes.data() + sectionAt(i), sizeof(section));
        if (std::string(bytes.data() + names.sh_offset + section.sh_name) != ".text")
            continue;
        section.sh_offset = bytes.size() - section.sh_size / 2;
        std::memcpy(bytes.data() + sectionAt(i), &section, sizeof(section));
        writeBytes(file, bytes);
        return;
    }
    FAIL() << "no .text in " << file;
}

} // namespace

TEST_F(MakeResultOnBinaries, ACodeSectionCutOffByTheEndOfTheFileIsRefused)
{
    ASSERT_TRUE(buildLibrary());
    // As the program, it fails the run; as a library, it is left out with the reason.
    cutOffText(m_program);
    const fs::path samples = m_dir.file("program.samples");
    writeBytes(samples, "samples 1\nmodule 0 " + m_program.string() + "\nthread 1 main\n");
    const ToolRun program = runMakeResult(
        {"--program", m_program.string(), "--samples", samples.string(), m_output.string()}, m_dir.path());
    EXPECT_EQ(program.exitCode, 1) << program.output;
    EXPECT_EQ(program.output.rfind(
                  "brisel-make-result: " + m_program.string() + " is cut off: its code section .text (0x", 0),
              0u)
        << program.output;
    EXPECT_FALSE(fs::exists(m_output));

    ASSERT_TRUE(build(BRISEL_TEST_CXX_COMPILER, {"-x", "c", "-o", m_program.string(), m_dir.file("main.c").string()}));
    cutOffText(m_stripped);
    const ToolRun library = makeResult();
    EXPECT_EQ(library.exitCode, 0) << library.output;
    EXPECT_NE(library.output.find("brisel-make-result: note: " + m_stripped.string() + " is left out (" +
                                  m_stripped.string() + " is cut off: its code section .text"),
              std::string::npos)
        << library.output;
}

TEST_F(MakeResultOnBinaries, ADebugFolderThatCannotBeReadIsNamedWithItsReason)
{
    const fs::path file = m_dir.file("plain-file");
    writeBytes(file, "a file");
    const fs::path output = m_dir.file("kernels");
    // A saved listing is enough: the folder is checked whatever it is used for.
    const auto kernelsArguments = [](const fs::path& out, const std::vector<std::string>& extra) {
        std::vector<std::string> arguments{"--listing", makeResultData("kernels.objdump").string(), "--samples",
                                           makeResultData("kernels.samples").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(out.string());
        return arguments;
    };
    struct Case {
        fs::path folder;
        std::string reason;
    };
    for (const Case& c : {Case{m_dir.file("missing"), "No such file or directory"}, Case{file, "Not a directory"}}) {
        fs::remove_all(output);
        const ToolRun tool = runMakeResult(kernelsArguments(output, {"--debug-dir", c.folder.string()}), m_dir.path());
        // Only a warning: the debug files are a help to the listing, not needed for it.
        EXPECT_EQ(tool.exitCode, 0) << tool.output;
        EXPECT_EQ(tool.output.substr(0, tool.output.find('\n')),
                  "brisel-make-result: warning: cannot read the debug folder " + c.folder.string() + ": " + c.reason);
    }
    const ToolRun quiet =
        runMakeResult(kernelsArguments(m_dir.file("quiet"), {"--debug-dir", m_dir.path().string()}), m_dir.path());
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.output.find("debug folder"), std::string::npos) << quiet.output;

    // A folder its owner keeps to itself, as seen by someone else.
    const fs::path shared = m_dir.file("shared"), closed = m_dir.file("closed");
    fs::create_directories(shared);
    fs::create_directories(closed);
    fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(shared, fs::perms::all);
    fs::permissions(closed, fs::perms::owner_all);
    const OtherUserRun asOther = runAsOtherUser([&] {
        return runMakeResult(kernelsArguments(shared / "kernels", {"--debug-dir", closed.string()}), shared).output;
    });
    ASSERT_TRUE(asOther.ran) << asOther.whyNot;
    EXPECT_EQ(asOther.answer.substr(0, asOther.answer.find('\n')),
              "brisel-make-result: warning: cannot read the debug folder " + closed.string() + ": Permission denied");
}

TEST_F(MakeResultOnBinaries, AStopSignalRemovesWhatTheRunMadeAndEndsTheRunAsItAsks)
{
    ASSERT_TRUE(buildLibrary());
    ASSERT_FALSE(placeDebugFile().empty());
    // The run stands still in its objdump, so the stop comes while the copy of the debug file
    // waits in the run's scratch folder, in the run's own temporary folder.
    const fs::path samples = m_dir.file("stripped.samples");
    writeBytes(samples, "samples 1\nmodule 0 " + m_stripped.string() + "\nthread 1 main\n");
    const fs::path temp = m_dir.file("tmp");
    fs::create_directories(temp);
    // A result replaced with --force: the new one is written in a scratch folder inside it.
    const fs::path existing = m_dir.file("existing");
    ASSERT_EQ(runMakeResult({"--listing", makeResultData("kernels.objdump").string(), "--samples",
                             makeResultData("kernels.samples").string(), existing.string()},
                            m_dir.path())
                  .exitCode,
              0);

    struct Case {
        int signal;
        fs::path output;
        fs::path madeByTheRun; // the outermost folder the run made, if any
    };
    const fs::path made = m_dir.file("made");
    for (const Case& c :
         {Case{SIGINT, made / "result", made}, Case{SIGTERM, made / "result", made}, Case{SIGHUP, existing, {}}}) {
        SCOPED_TRACE(strsignal(c.signal));
        const StalledRun tool =
            startStalledRun({"--program", m_stripped.string(), "--debug-dir", m_debugFolder.string(), "--samples",
                             samples.string(), "--force", c.output.string()},
                            m_dir.path(), {"TMPDIR=" + temp.string()});
        ASSERT_GT(tool.tool, 0);
        const bool working = tool.objdump > 0;
        EXPECT_TRUE(working) << readBytes(m_dir.file("tool-output.txt"));
        if (working) {
            EXPECT_FALSE(fs::is_empty(temp)) << "the scratch folder";
            // Its own scratch folder, beside the result it replaces.
            EXPECT_EQ(entriesOf(c.output).size(), c.madeByTheRun.empty() ? 2u : 1u)
                << "the output folder, in the making";
        }
        const int status = stopRun(tool.tool, working ? c.signal : SIGKILL);
        ASSERT_NE(status, -1) << "the stopped run does not end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        EXPECT_TRUE(fs::is_empty(temp));
        // The program it waited for is gone with it.
        if (working) {
            EXPECT_EQ(kill(tool.objdump, 0), -1);
            EXPECT_EQ(errno, ESRCH);
        }
        if (c.madeByTheRun.empty()) {
            EXPECT_EQ(entriesOf(c.output), std::vector<std::string>{"result.db"});
            EXPECT_TRUE(openResult(c.output));
        } else {
            EXPECT_FALSE(fs::exists(c.madeByTheRun));
        }
    }
}

// The usual loop of edit, build and profile: the build that was sampled, also kept under another
// name, and a build after an edit of one line and one new function. Both are built as "program",
// so that listings of either name the same file.
class MakeResultOfTwoBuilds : public MakeResultOnBinaries {
protected:
    void SetUp() override
    {
        const fs::path source = m_dir.file("program.c"), edited = m_dir.file("edited.c"),
                       swapped = m_dir.file("swapped.c");
        const std::string triple = "__attribute__((noinline)) int triple(int n) { return 3 * n; }\n",
                          quintuple = "__attribute__((noinline)) int quintuple(int n) { return 5 * n; }\n",
                          main = "int main(int argc, char** argv) { (void)argv; return triple(argc) + "
                                 "quintuple(argc); }\n";
        writeBytes(source, triple + quintuple + main);
        writeBytes(edited, "int twice(int n) { return 2 * n; }\n" + triple + quintuple + main);
        // Its two functions the other way round, of one size: the same code sections.
        writeBytes(swapped, quintuple + triple + main);
        for (const auto& [from, binary, listing, buildId] :
             {std::tuple{source, m_sampledBuild, m_sampledListing, "--build-id"},
              std::tuple{edited, m_rebuilt, m_rebuiltListing, "--build-id"},
              std::tuple{swapped, m_swapped, m_swappedListing, "--build-id"},
              std::tuple{source, m_sampledWithoutId, m_dir.file("unused.objdump"), "--build-id=none"},
              std::tuple{swapped, m_swappedWithoutId, m_dir.file("unused.objdump"), "--build-id=none"}}) {
            fs::create_directories(binary.parent_path());
            ASSERT_TRUE(
                build(BRISEL_TEST_CXX_COMPILER, {"-x", "c", "-O1", "-fno-toplevel-reorder",
                                                 std::string("-Wl,") + buildId, "-o", binary.string(), from.string()}));
            std::string text, error;
            ASSERT_TRUE(brisel_make_result::runProgram(brisel_make_result::objdumpArguments("objdump", binary.string()),
                                                       text, error))
                << error;
            writeBytes(listing, text);
        }
        fs::copy_file(m_sampledBuild, m_saved);
        for (const auto& [binary, id] : {std::pair{m_sampledBuild, &m_sampledId}, std::pair{m_rebuilt, &m_rebuiltId}}) {
            brisel_make_result::ElfFile elf;
            std::string error;
            ASSERT_TRUE(brisel_make_result::readElfFile(binary.string(), elf, error)) << error;
            *id = elf.buildId;
            ASSERT_FALSE(id->empty());
        }
        ASSERT_NE(m_sampledId, m_rebuiltId);
        // The swapped build tells nothing unless its code sections are the sampled build's.
        for (const auto& [one, other] :
             {std::pair{m_sampledBuild, m_swapped}, std::pair{m_sampledWithoutId, m_swappedWithoutId}}) {
            brisel_make_result::ElfFile oneElf, otherElf;
            std::string error;
            ASSERT_TRUE(brisel_make_result::readElfFile(one.string(), oneElf, error)) << error;
            ASSERT_TRUE(brisel_make_result::readElfFile(other.string(), otherElf, error)) << error;
            for (std::size_t i = 0; i < oneElf.sections.size(); ++i) {
                if (!oneElf.sections[i].code)
                    continue;
                ASSERT_LT(i, otherElf.sections.size());
                EXPECT_EQ(oneElf.sections[i].name, otherElf.sections[i].name);
                EXPECT_EQ(oneElf.sections[i].size, otherElf.sections[i].size) << oneElf.sections[i].name;
                EXPECT_EQ(oneElf.sections[i].address, otherElf.sections[i].address) << oneElf.sections[i].name;
            }
        }
    }

    // What the run says of the listing of the swapped build, given with the build sampled at the
    // recorded path.
    std::string swappedListingRefused() const
    {
        return "brisel-make-result: the listing " + m_swappedListing.string() + " is not of " + m_program.string() +
               ", the program sampled: its function quintuple (at " + addressOf(m_swapped, "quintuple") + ") is at " +
               addressOf(m_sampledBuild, "quintuple") + " there\n";
    }

    // What a run is given, and what it says.
    struct Run {
        std::string option; // --program or --listing
        fs::path given;
        int exitCode;
        std::string message; // how the output starts; empty: the result is written in silence
    };

    // Runs the tool on m_samples as run says, and checks how it ends.
    void expectRun(const Run& run) const
    {
        fs::remove_all(m_output);
        const ToolRun tool = runMakeResult(
            {run.option, run.given.string(), "--samples", m_samples.string(), m_output.string()}, m_dir.path());
        EXPECT_EQ(tool.exitCode, run.exitCode) << tool.output;
        EXPECT_EQ(tool.output.substr(0, run.message.empty() ? 26 : run.message.size()),
                  run.message.empty() ? "brisel-make-result: wrote " : run.message)
            << tool.output;
        EXPECT_EQ(fs::exists(m_output), run.exitCode == 0) << tool.output;
    }

    // A copy of the file at from at to, as cp -p and install -p make it: with the modification
    // time of from.
    static void copyWithItsTime(const fs::path& from, const fs::path& to)
    {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        fs::last_write_time(to, fs::last_write_time(from));
    }

    const fs::path m_sampledBuild = m_dir.file("sampled") / "program", m_rebuilt = m_dir.file("rebuilt") / "program";
    const fs::path m_sampledListing = m_dir.file("sampled.objdump"), m_rebuiltListing = m_dir.file("rebuilt.objdump");
    // The build sampled with its two functions swapped, with its listing; and both without build ids.
    const fs::path m_swapped = m_dir.file("swapped") / "program", m_swappedListing = m_dir.file("swapped.objdump");
    const fs::path m_sampledWithoutId = m_dir.file("without-id") / "program",
                   m_swappedWithoutId = m_dir.file("swapped-without-id") / "program";
    const fs::path m_saved = m_dir.file("saved-program");
    const fs::path m_samples = m_dir.file("run.samples");
    std::string m_sampledId, m_rebuiltId;
    const std::string m_unchecked = " the program sampled could not be checked";
    const std::string m_listingOfSampled =
        "the listing " + m_sampledListing.string() + " (of " + m_sampledBuild.string() + ") is of";
};

TEST_F(MakeResultOfTwoBuilds, WithoutBuildIdsTheFileAtThePathIsComparedOnlyWhileNotWrittenSinceTheRun)
{
    // The sample file records no build id: its own time stands for the run's. The file at the
    // recorded path tells only where it was not written after it, whatever its modification
    // time says (cp -p and install -p set that back).
    enum AtTheRecordedPath { kTheBuildSampled, kARebuild, kARebuildWithItsOldTime, kNothing };
    const std::string warning = "brisel-make-result: warning: the samples were taken of " + m_program.string();
    const std::string written =
        warning + ", which was written after they were taken (it is newer than " + m_samples.string() + "): ";
    // A copy with its old time changes only the file's status, as a chmod or a new link does.
    const std::string statusChanged =
        warning + ", which had its status changed after " + m_samples.string() + " was written: ";
    const std::string gone = warning + ", which is no longer there: whether ";
    const std::string& unchecked = m_unchecked;
    const std::string& listingOfSampled = m_listingOfSampled;
    struct Case {
        const char* what;
        AtTheRecordedPath atPath;
        Run run;
        // The sample file is copied with its time (cp -p) after the rebuild: its modification
        // time still dates the run.
        bool samplesCopiedAfterwards = false;
    };
    const Case cases[] = {
        {"the build kept under another name", kTheBuildSampled, "--program", m_saved, 0, ""},
        {"another build", kTheBuildSampled, "--program", m_rebuilt, 1,
         "brisel-make-result: the samples were taken of " + m_program.string() + ", not of " + m_rebuilt.string() +
             " (their build ids differ)"},
        {"the build sampled, kept, after a rebuild", kARebuild, "--program", m_saved, 0,
         written + "whether " + m_saved.string() + " is" + unchecked},
        {"the build sampled, kept, after a rebuild copied with its time", kARebuildWithItsOldTime, "--program", m_saved,
         0, statusChanged + "whether " + m_saved.string() + " is" + unchecked},
        {"the rebuild itself", kARebuild, "--program", m_program, 0,
         written + "the samples most likely stand on other instructions than those sampled\n"},
        {"the rebuild itself, the sample file copied with its time after it", kARebuild, "--program", m_program, 0,
         written + "the samples most likely stand on other instructions than those sampled\n", true},
        {"the rebuild itself, copied with its time", kARebuildWithItsOldTime, "--program", m_program, 0,
         statusChanged + "the samples may stand on other instructions than those sampled (build ids recorded in the "
                         "sample file make this check exact)\n"},
        {"the program renamed after its run", kNothing, "--program", m_saved, 0,
         gone + m_saved.string() + " is" + unchecked},
        {"a listing of the build sampled", kTheBuildSampled, "--listing", m_sampledListing, 0, ""},
        {"a listing of another build of the same name", kTheBuildSampled, "--listing", m_rebuiltListing, 1,
         "brisel-make-result: the listing " + m_rebuiltListing.string() + " is not of " + m_program.string() +
             ", the program sampled: its code section .text ("},
        {"a listing of another build of the same section sizes", kTheBuildSampled, "--listing", m_swappedListing, 1,
         swappedListingRefused()},
        {"a listing of the build sampled, after a rebuild", kARebuild, "--listing", m_sampledListing, 0,
         written + "whether " + listingOfSampled + unchecked},
        {"a listing of the build sampled, after a rebuild copied with its time", kARebuildWithItsOldTime, "--listing",
         m_sampledListing, 0, statusChanged + "whether " + listingOfSampled + unchecked},
        {"a listing, the program gone", kNothing, "--listing", m_sampledListing, 0,
         gone + listingOfSampled + unchecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the order of events: the build sampled was there before the run, the rebuild came
        // after it.
        fs::remove(m_program);
        if (c.atPath == kTheBuildSampled)
            fs::copy_file(m_sampledBuild, m_program);
        const fs::path recorded = c.samplesCopiedAfterwards ? m_dir.file("recorded.samples") : m_samples;
        writeBytes(recorded, "samples 1\nmodule 0 " + m_program.string() + "\nthread 1 main\n");
        if (c.atPath == kARebuild || c.atPath == kARebuildWithItsOldTime) {
            ASSERT_TRUE(waitUntilWritesAreNewerThan(recorded));
            fs::copy_file(m_rebuilt, m_program);
            if (c.atPath == kARebuildWithItsOldTime)
                fs::last_write_time(m_program, fs::last_write_time(recorded) - std::chrono::hours(1));
        }
        if (c.samplesCopiedAfterwards) {
            ASSERT_TRUE(waitUntilWritesAreNewerThan(m_program));
            copyWithItsTime(recorded, m_samples);
        }
        expectRun(c.run);
    }
}

TEST_F(MakeResultOfTwoBuilds, WithoutBuildIdsInTheBinariesAProgramIsComparedByItsCode)
{
    // Linked without build ids: the file at the recorded path is the build sampled, and the
    // program given is compared with it by its code sections' bytes, whatever its name.
    const fs::path stripped = m_dir.file("stripped") / "program", renamed = m_dir.file("kept-program");
    fs::create_directories(stripped.parent_path());
    ASSERT_TRUE(build(BRISEL_TEST_OBJCOPY, {"--strip-all", m_sampledWithoutId.string(), stripped.string()}));
    fs::copy_file(m_sampledWithoutId, renamed);
    writeBytes(m_samples, "samples 1\nmodule 0 " + m_sampledWithoutId.string() + "\nthread 1 main\n");
    const Run runs[] = {
        {"--program", m_sampledWithoutId, 0, ""},
        {"--program", renamed, 0, ""},
        // What is left of it stripped is the code it holds.
        {"--program", stripped, 0, ""},
        {"--program", m_swappedWithoutId, 1,
         "brisel-make-result: the samples were taken of " + m_sampledWithoutId.string() + ", not of " +
             m_swappedWithoutId.string() + ": the code of its section .text differs from the code there at 0x"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.given);
        expectRun(run);
    }
}

TEST_F(MakeResultOfTwoBuilds, ABuildIdRecordedAtTheRunTellsWhichBuildWasSampledWhateverTheDatesSay)
{
    // The sample file records the build sampled, and is written after everything else: converted
    // from the recording after the rebuild, or copied without its time. The dates then say
    // nothing; the build id does.
    enum AtTheRecordedPath { kTheBuildSampled, kARebuild, kNothing };
    const std::string& unchecked = m_unchecked;
    const std::string& listingOfSampled = m_listingOfSampled;
    const std::string rebuiltThere = "brisel-make-result: warning: the samples were taken of " + m_program.string() +
                                     ", which is another build now (build id " + m_rebuiltId + ", not " + m_sampledId +
                                     " as sampled): whether ";
    struct Case {
        const char* what;
        AtTheRecordedPath atPath;
        Run run;
    };
    const Case cases[] = {
        {"the rebuild at the path", kARebuild, "--program", m_program, 1,
         "brisel-make-result: the samples were taken of " + m_program.string() + " (build id " + m_sampledId +
             "), not of " + m_program.string() + " (build id " + m_rebuiltId + ")\n"},
        {"another build named", kTheBuildSampled, "--program", m_rebuilt, 1,
         "brisel-make-result: the samples were taken of " + m_program.string() + " (build id " + m_sampledId +
             "), not of " + m_rebuilt.string() + " (build id " + m_rebuiltId + ")\n"},
        {"a file without a build id", kTheBuildSampled, "--program", m_dir.file("program.c"), 1,
         "brisel-make-result: the samples were taken of " + m_program.string() + " (build id " + m_sampledId +
             "), not of " + m_dir.file("program.c").string() + ", which has no build id\n"},
        {"the build sampled, kept, after a rebuild", kARebuild, "--program", m_saved, 0, ""},
        {"the build sampled, renamed", kNothing, "--program", m_saved, 0, ""},
        {"the build sampled at its path", kTheBuildSampled, "--program", m_program, 0, ""},
        {"a listing of the build sampled", kTheBuildSampled, "--listing", m_sampledListing, 0, ""},
        {"a listing of another build", kTheBuildSampled, "--listing", m_rebuiltListing, 1,
         "brisel-make-result: the listing " + m_rebuiltListing.string() + " is not of " + m_program.string() +
             ", the program sampled: its code section .text ("},
        {"a listing of another build of the same section sizes", kTheBuildSampled, "--listing", m_swappedListing, 1,
         swappedListingRefused()},
        // The recorded id shows the file at the path to be another build, and the listing lies
        // in it: a listing names no build id, so it may be of either.
        {"a listing of the rebuild at the path", kARebuild, "--listing", m_rebuiltListing, 0,
         matchesTheBuildNow(m_rebuiltListing, m_program, m_rebuiltId, m_sampledId) + "brisel-make-result: wrote "},
        // A listing carries no build id: it is compared only with the build sampled.
        {"a listing of the build sampled, after a rebuild", kARebuild, "--listing", m_sampledListing, 0,
         rebuiltThere + listingOfSampled + unchecked + "\n"},
        {"a listing, the program gone", kNothing, "--listing", m_sampledListing, 0,
         "brisel-make-result: warning: the samples were taken of " + m_program.string() +
             ", which is no longer there: whether " + listingOfSampled + unchecked + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_program);
        if (c.atPath != kNothing) {
            // The build sampled as it was made before the run, the rebuild with its own time.
            copyWithItsTime(c.atPath == kTheBuildSampled ? m_sampledBuild : m_rebuilt, m_program);
            ASSERT_TRUE(waitUntilWritesAreNewerThan(m_program));
        }
        writeBytes(m_samples,
                   "samples 1\nmodule 0 " + m_program.string() + "\nbuild-id 0 " + m_sampledId + "\nthread 1 main\n");
        expectRun(c.run);
    }
}

TEST_F(MakeResultOnBinaries, ALibraryOfAnotherBuildThanSampledIsLeftOutWhateverItsDatesSay)
{
    // The library of the run, and another build of it (of the same code, so that only the build id
    // tells them apart), installed by a package update, which gives it the package's older file
    // time. Without a build id the update shows in the file's change time; with one, the id
    // alone decides, also where the sample file was written after everything else.
    ASSERT_TRUE(buildLibrary());
    const fs::path update = m_dir.file("libdemo-update.so");
    ASSERT_TRUE(compileLibrary(update, {"-O1", "-Wl,--build-id=0x0123456789abcdef0123456789abcdef01234567"}));
    brisel_make_result::ElfFile sampledElf, updateElf;
    std::string error;
    ASSERT_TRUE(brisel_make_result::readElfFile(m_library.string(), sampledElf, error)) << error;
    ASSERT_TRUE(brisel_make_result::readElfFile(update.string(), updateElf, error)) << error;
    ASSERT_NE(sampledElf.buildId, updateElf.buildId);
    const fs::path samples = m_dir.file("run.samples"), installed = m_dir.file("installed") / "libdemo.so";
    fs::create_directories(installed.parent_path());

    const std::string warning = "brisel-make-result: warning: the samples were taken of " + installed.string();
    const std::string leftOut = ": it is left out, and its 3 samples count outside every function\n";
    struct Case {
        const char* what;
        bool recordsBuildId;
        bool updatedAfterTheRun; // else the library sampled is there, copied before the run
        std::string warning;     // empty: none about the library
        std::size_t outside;     // samples outside every function
        bool packageTime = true; // installed with the package's older time, else written now
    };
    const Case cases[] = {
        {"no build id, the library sampled", false, false, "", 0},
        // Only its change time tells: it may as well be a chmod or a new hard link.
        {"no build id, updated after the run", false, true,
         warning + ", which had its status changed after " + samples.string() +
             " was written: its 3 samples may stand on other instructions than those sampled (build ids recorded in "
             "the sample file make this check exact)\n",
         0},
        {"no build id, rebuilt after the run", false, true,
         warning + ", which was written after they were taken (it is newer than " + samples.string() +
             "): its 3 samples most likely stand on other instructions than those sampled\n",
         0, false},
        {"its build id, the library sampled", true, false, "", 0},
        {"its build id, updated", true, true,
         warning + ", which is another build now (build id " + updateElf.buildId + ", not " + sampledElf.buildId +
             " as sampled)" + leftOut,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "samples 1\nmodule 0 " + m_program.string() + "\nmodule 1 " + installed.string() + "\n";
        if (c.recordsBuildId)
            text += "build-id 1 " + sampledElf.buildId + "\n";
        text += "thread 1 main\n";
        for (const char* name : {"exportedFirst", "internalWork", "exportedSecond"})
            text += "sample 1 1 0x" + hex(m_symbols.at(name).address) + " 1000000\n";
        fs::remove(installed);
        const auto install = [&](const fs::path& library) {
            fs::copy_file(library, installed);
            if (c.packageTime)
                fs::last_write_time(installed, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
        };
        // Without a build id the sample file stands for the run: the update comes after it. With
        // one, the sample file is written last.
        if (c.updatedAfterTheRun && !c.recordsBuildId) {
            writeBytes(samples, text);
            ASSERT_TRUE(waitUntilWritesAreNewerThan(samples));
            install(update);
        } else {
            install(c.updatedAfterTheRun ? update : m_library);
            ASSERT_TRUE(waitUntilWritesAreNewerThan(installed));
            writeBytes(samples, text);
        }
        fs::remove_all(m_output);
        const ToolRun tool = runMakeResult(
            {"--program", m_program.string(), "--samples", samples.string(), m_output.string()}, m_dir.path());
        ASSERT_EQ(tool.exitCode, 0) << tool.output;
        const std::size_t at = tool.output.find(warning);
        EXPECT_EQ(at == std::string::npos ? std::string() : tool.output.substr(at, c.warning.size()), c.warning)
            << tool.output;
        EXPECT_NE(tool.output.find("3 samples (0 spinning, " + std::to_string(c.outside) +
                                   " outside the program's functions)"),
                  std::string::npos)
            << tool.output;
    }
}

TEST_F(MakeResultOnBinaries, ALibraryThatCannotBeReadIsLeftOutWithWhy)
{
    // Its build id recorded at the run, the library is there but may not be read by the user
    // who makes the result.
    ASSERT_TRUE(buildLibrary());
    brisel_make_result::ElfFile elf;
    std::string error;
    ASSERT_TRUE(brisel_make_result::readElfFile(m_library.string(), elf, error)) << error;
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_library.c_str(), 0), 0);
    const fs::path samples = m_dir.file("run.samples"), scratch = m_dir.file("other-user");
    std::string text = "samples 1\nmodule 0 " + m_program.string() + "\nmodule 1 " + m_library.string() +
                       "\nbuild-id 1 " + elf.buildId + "\nthread 1 main\n";
    for (const char* name : {"exportedFirst", "internalWork", "exportedSecond"})
        text += "sample 1 1 0x" + hex(m_symbols.at(name).address) + " 1000000\n";
    writeBytes(samples, text);
    fs::create_directory(scratch);
    ASSERT_EQ(chown(scratch.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
    const OtherUserRun other = runAsOtherUser([&] {
        if (access(m_library.c_str(), R_OK) == 0)
            return std::string("readable");
        const ToolRun tool = runMakeResult(
            {"--program", m_program.string(), "--samples", samples.string(), (scratch / "result").string()}, scratch);
        return std::to_string(tool.exitCode) + "\n" + tool.output;
    });
    ASSERT_TRUE(other.ran) << other.whyNot;
    if (other.answer == "readable")
        GTEST_SKIP() << "a file without read permission can still be read by another user here";
    EXPECT_EQ(other.answer.substr(0, 2), "0\n") << other.answer;
    EXPECT_NE(other.answer.find("brisel-make-result: warning: the samples were taken of " + m_library.string() +
                                ", which cannot be read (Permission denied): it is left out, and its 3 samples count "
                                "outside every function\n"),
              std::string::npos)
        << other.answer;
}

TEST_F(MakeResultOnBinaries, WarningsAboutTheRunsOwnCopyOfALibraryAreLeftOutUnlessTheToolFails)
{
    ASSERT_TRUE(buildLibrary());
    const fs::path debugFile = placeDebugFile();
    ASSERT_FALSE(debugFile.empty());
    // objcopy and objdump as the real ones, that first warn about the file they work on (the last
    // argument) and fail on the run's copy in its scratch folder where FAIL names them.
    const fs::path tools = m_dir.file("tools"), temp = m_dir.file("tmp");
    fs::create_directories(tools);
    fs::create_directories(temp);
    const std::string scratch = (temp / "brisel-make-result-").string();
    const auto writeTool = [&](const fs::path& path, const std::string& real) {
        writeBytes(path, R"(#!/bin/sh
for last; do :; done
tool=$(basename "$0")
echo "$tool: $last: warning: allocated section '.gnu.warning.gets' not in segment" >&2
case "$last" in
    "$SCRATCH"*) if [ "$FAIL" = "$tool" ]; then echo "$tool: $last: cannot go on" >&2; exit 1; fi ;;
esac
exec )" + real + " \"$@\"\n");
        fs::permissions(path, fs::perms::owner_all);
    };
    writeTool(tools / "objcopy", BRISEL_TEST_OBJCOPY);
    writeTool(m_dir.file("objdump"), "objdump");
    const std::vector<std::string> arguments{"--debug-dir", m_debugFolder.string(), "--objdump",
                                             m_dir.file("objdump").string()};
    const std::string path = std::string("PATH=") + tools.string() + ":" + (getenv("PATH") ? getenv("PATH") : "");

    struct Case {
        const char* fail;                  // the tool that fails on the copy, if any
        bool objcopySaysSo, objdumpSaysSo; // its lines naming the copy reach the user
        std::string outcome;               // a line of the output starts so
    };
    const Case cases[] = {
        {"", false, false,
         "brisel-make-result: disassembled " + m_stripped.string() + " for its 3 samples with the debug file " +
             debugFile.string()},
        {"objcopy", true, false,
         "brisel-make-result: note: " + m_stripped.string() + ": the debug file " + debugFile.string() +
             " is passed over: objcopy failed with exit code 1; listed from the binary alone"},
        {"objdump", false, true,
         "brisel-make-result: note: " + m_stripped.string() + " is left out (" + m_dir.file("objdump").string() +
             " failed with exit code 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.fail ? c.fail : "none fails");
        fs::remove_all(m_output);
        const ToolRun tool = makeResult(
            arguments, {path, "TMPDIR=" + temp.string(), "SCRATCH=" + scratch, "FAIL=" + std::string(c.fail)});
        ASSERT_EQ(tool.exitCode, 0) << tool.output;
        const std::string lines = "\n" + tool.output;
        EXPECT_NE(lines.find("\n" + c.outcome), std::string::npos) << tool.output;
        EXPECT_EQ(lines.find("\nobjcopy: " + scratch) != std::string::npos, c.objcopySaysSo) << tool.output;
        EXPECT_EQ(lines.find("\nobjdump: " + scratch) != std::string::npos, c.objdumpSaysSo) << tool.output;
        EXPECT_EQ(lines.find(": cannot go on\n") != std::string::npos, *c.fail != '\0') << tool.output;
        // What a tool says about the user's own files is theirs to read.
        EXPECT_NE(lines.find("\nobjdump: " + m_program.string() + ": warning: "), std::string::npos) << tool.output;
    }
}

TEST_F(MakeResultOnBinaries, TheMemoryARunTakesDoesNotGrowWithTheListing)
{
    // Two listings alike but for their length (five times as many instructions, some 90 MB),
    // with the same three samples. Held whole, the large one takes over a hundred megabytes more
    // than the small one; read and written as it comes, a few (some 16 under ThreadSanitizer).
    // peak_memory tells the tool's peak alone. AddressSanitizer would keep what the tool frees
    // for a while and so hide the difference: here it frees at once.
    const std::string samples = m_dir.file("generated.samples").string();
    writeBytes(samples, "samples 1\nmodule 0 /opt/demo/generated\nthread 1 main\n"
                        "sample 1 0 0x10000 1000\nsample 1 0 0x10324 1000\nsample 1 0 0x10658 1000\n");
    long peakKb[2] = {0, 0};
    const std::size_t counts[2] = {10000, 50000};
    for (int i = 0; i < 2; ++i) {
        const fs::path listing = m_dir.file("generated.objdump"), output = m_dir.file("run" + std::to_string(i));
        writeBytes(listing, generatedListing(counts[i]));
        const ToolRun tool =
            runMeasured({"--listing", listing.string(), "--samples", samples, output.string()}, peakKb[i]);
        ASSERT_EQ(tool.exitCode, 0) << tool.output;
        EXPECT_NE(tool.output.find(std::to_string(counts[i]) + " instructions"), std::string::npos) << tool.output;
    }
    EXPECT_LT(peakKb[1] - peakKb[0], 48 * 1024) << "small: " << peakKb[0] << " KB, large: " << peakKb[1] << " KB";
}

namespace {

// Listings of small binaries built here, made with the tool's own objdump command, each given
// with samples taken of the file it lists or of a copy of it stripped to its dynamic symbols.
class MakeResultOfListings : public MakeResultOnBinaries {
protected:
    // The listing of binary, beside it; without headers, as objdump lists it without -h (no
    // section table: only the labels tell which file it is of).
    fs::path listingOf(const fs::path& binary, bool headers = true) const
    {
        std::vector<std::string> arguments = brisel_make_result::objdumpArguments("objdump", binary.string());
        if (!headers)
            arguments.erase(std::find(arguments.begin(), arguments.end(), "-h"));
        std::string text, error;
        EXPECT_TRUE(brisel_make_result::runProgram(arguments, text, error)) << error;
        const fs::path listing = binary.string() + (headers ? "" : ".no-headers") + ".objdump";
        writeBytes(listing, text);
        return listing;
    }

    // A copy of binary stripped as how ("--strip-all": to its dynamic symbols, as programs and
    // libraries are installed; "--discard-all": of its static symbols). strip keeps the build id.
    fs::path strippedCopy(const fs::path& binary, const std::string& how) const
    {
        const fs::path copy = binary.string() + how;
        return build(BRISEL_TEST_OBJCOPY, {how, binary.string(), copy.string()}) ? copy : fs::path();
    }

    // A run on listing with samples taken of sampled, its build id recorded where withBuildId,
    // written after sampled was put in place; sampleLines after the thread.
    ToolRun runOnListing(const fs::path& listing, const fs::path& sampled, bool withBuildId,
                         const std::string& sampleLines = "") const
    {
        const fs::path samples = m_dir.file("listing.samples");
        std::string text = "samples 1\nmodule 0 " + sampled.string() + "\n";
        if (withBuildId)
            text += "build-id 0 " + buildIdOf(sampled) + "\n";
        writeBytes(samples, text + "thread 1 main\n" + sampleLines);
        fs::remove_all(m_output);
        return runMakeResult({"--listing", listing.string(), "--samples", samples.string(), m_output.string()},
                             m_dir.path());
    }
};

} // namespace

TEST_F(MakeResultOfListings, AListingOfTheFileSampledIsTakenWhereverItsLabelsStandAndAnotherIsRefused)
{
    const std::string compiler = BRISEL_TEST_CXX_COMPILER;
    const auto compile = [&](const fs::path& binary, std::vector<std::string> flags,
                             const std::vector<std::string>& sources) {
        flags.insert(flags.begin(), {"-O1", "-g", "-fno-toplevel-reorder"});
        flags.insert(flags.end(), {"-o", binary.string()});
        // g++ takes "-x c" for the first file alone.
        for (const std::string& source : sources)
            flags.insert(flags.end(), {"-x", "c", makeResultData(source).string()});
        return build(compiler, flags);
    };
    const std::vector<std::string> sameName{"same_name_exported.c", "same_name_static.c"};
    const fs::path zeros = m_dir.file("zero-table"), high = m_dir.file("high-address");
    ASSERT_TRUE(compile(zeros, {}, {"zero_table.c"}));
    ASSERT_TRUE(compile(
        high,
        {"-m32", "-ffreestanding", "-nostdlib", "-static", "-fno-pie", "-no-pie", "-Wl,-Ttext-segment=0x58000000"},
        {"high_address_32.c"}));
    // A static function named as an exported one, in a library and in a program that exports
    // its functions, with and without a build id; and each with its two exported functions
    // swapped (the same code sections).
    struct Built {
        fs::path binary, swapped;
        bool buildId;
    };
    std::vector<Built> sameNames;
    for (const std::string kind : {"library", "program"}) {
        for (const bool buildId : {true, false}) {
            std::vector<std::string> flags{buildId ? "-Wl,--build-id" : "-Wl,--build-id=none"};
            if (kind == "library")
                flags.insert(flags.end(), {"-fPIC", "-shared"});
            else
                flags.insert(flags.end(), {"-rdynamic", "-DWITH_MAIN"});
            const std::string name = kind + (buildId ? "-with-id" : "-without-id");
            Built built{m_dir.file(name), m_dir.file(name + "-swapped"), buildId};
            ASSERT_TRUE(compile(built.binary, flags, sameName));
            flags.push_back("-DSWAPPED");
            ASSERT_TRUE(compile(built.swapped, flags, sameName));
            sameNames.push_back(built);
        }
    }

    struct Case {
        std::string what;
        fs::path listed, sampled;
        bool withBuildId;
        std::string outcome; // how the output starts
        std::string sampleLines = "";
        std::string alsoSays = "";
    };
    const std::string written = "brisel-make-result: wrote ";
    std::vector<Case> cases{
        // objdump leaves the zeros out: the first instruction listed lies past the label.
        {"a table of zeros in the code", zeros, zeros, false, written},
        {"a table of zeros in the code, with its build id", zeros, zeros, true, written},
        // Its addresses fill their column.
        {"a 32-bit program loaded high", high, high, true, written,
         "sample 1 0 0x" + hex(std::stoull(addressOf(high, "work"), nullptr, 16) + 4) + " 1000\n",
         "1 samples (0 spinning, 0 outside the program's functions)"},
    };
    for (const Built& built : sameNames) {
        const std::string what = built.binary.filename().string();
        const std::string refused = "brisel-make-result: the listing " + built.binary.string() + ".objdump is not of ";
        const std::string exportedFirst = ", the program sampled: its function exportedFirst (at " +
                                          addressOf(built.binary, "exportedFirst") + ") is at " +
                                          addressOf(built.swapped, "exportedFirst") + " there\n";
        // helper has two places in the listing and in the symbol table; stripped, the file has
        // only the exported one.
        cases.push_back({what + " as built", built.binary, built.binary, built.buildId, written});
        // Exported functions that changed places are told by the symbols left too.
        cases.push_back({what + ", swapped, as built", built.binary, built.swapped, built.buildId,
                         refused + built.swapped.string() + exportedFirst});
        for (const std::string how : {"--strip-all", "--discard-all"}) {
            const fs::path stripped = strippedCopy(built.binary, how), swapped = strippedCopy(built.swapped, how);
            ASSERT_FALSE(stripped.empty());
            ASSERT_FALSE(swapped.empty());
            cases.push_back({what + " " + how, built.binary, stripped, built.buildId, written});
            cases.push_back({what + ", swapped, " + how, built.binary, swapped, built.buildId,
                             refused + swapped.string() + exportedFirst});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun tool = runOnListing(listingOf(c.listed), c.sampled, c.withBuildId, c.sampleLines);
        EXPECT_EQ(tool.exitCode, c.outcome == written ? 0 : 1) << tool.output;
        EXPECT_EQ(tool.output.substr(0, c.outcome.size()), c.outcome) << tool.output;
        EXPECT_NE(tool.output.find(c.alsoSays), std::string::npos) << tool.output;
    }
}

// A library, or a program that exports its functions, built and sampled with or without a build id.
class MakeResultOfMovedExports : public MakeResultOfListings,
                                 public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

TEST_P(MakeResultOfMovedExports, AStrippedFileIsNotTakenForABuildThatMovedAnExportedFunction)
{
    // Sampled stripped, as installed; listed from the build tree. Another build that puts the
    // exported api_one where the static helper_t was keeps the code sections: the stripped file
    // has no symbol where the listing labels api_one now, but has api_one elsewhere, where the
    // listing labels no api_one.
    const auto [kind, buildId] = GetParam();
    const bool library = kind == "library";
    const auto compile = [&](const fs::path& binary, const std::string& source, std::vector<std::string> flags) {
        flags.insert(flags.begin(), {"-O1", "-g", "-fno-toplevel-reorder", "-falign-functions=16",
                                     buildId ? "-Wl,--build-id" : "-Wl,--build-id=none"});
        if (library)
            flags.insert(flags.end(), {"-fPIC", "-shared"});
        else
            flags.insert(flags.end(), {"-rdynamic", "-DWITH_MAIN"});
        flags.insert(flags.end(), {"-o", binary.string(), "-x", "c", source});
        return build(BRISEL_TEST_CXX_COMPILER, flags);
    };
    const std::string name = library ? "libapi.so" : "api";
    const fs::path sampled = m_dir.file("installed") / name, moved = m_dir.file("moved") / name,
                   another = m_dir.file("another") / name;
    for (const fs::path& binary : {sampled, moved, another})
        fs::create_directories(binary.parent_path());
    const std::string source = makeResultData("moved_export.c").string();
    ASSERT_TRUE(compile(sampled, source, {}));
    ASSERT_TRUE(compile(moved, source, {"-DMOVED"}));
    ASSERT_EQ(codeSectionsOf(moved), codeSectionsOf(sampled));
    ASSERT_NE(addressOf(moved, "api_one"), addressOf(sampled, "api_one"));
    // Another library of that name, which exports two of those names where the library sampled
    // has static functions.
    const fs::path anotherSource = m_dir.file("another.c");
    writeBytes(anotherSource, "__attribute__((noinline)) static int scale(int n) { return n * 5 + 1; }\n"
                              "__attribute__((noinline)) int api_two(int n) { return scale(n) + 7; }\n"
                              "__attribute__((noinline)) static int flip(int n) { return n ^ 0x55; }\n"
                              "__attribute__((noinline)) int api_one(int n) { return flip(n) + scale(n); }\n");
    if (library) {
        ASSERT_TRUE(compile(another, anotherSource.string(), {}));
    }

    struct Case {
        std::string what;
        fs::path listing, sampled;
        std::string refusal; // empty: taken
    };
    std::vector<Case> cases;
    for (const std::string how : {"--strip-all", "--discard-all"}) {
        // Installed under its own name, which a listing without headers is compared by too.
        const fs::path stripped = m_dir.file("installed" + how) / name;
        fs::create_directories(stripped.parent_path());
        ASSERT_TRUE(build(BRISEL_TEST_OBJCOPY, {how, sampled.string(), stripped.string()}));
        const std::string refused = "brisel-make-result: the listing ";
        const std::string notOf = " is not of " + stripped.string() + ", the program sampled: its function ";
        for (const bool headers : {true, false}) {
            const std::string listed = headers ? ", listed with its headers" : ", listed without its headers";
            cases.push_back({"its own build" + listed + ", sampled " + how, listingOf(sampled, headers), stripped, ""});
            const fs::path movedListing = listingOf(moved, headers);
            cases.push_back({"the build that moved api_one" + listed + ", sampled " + how, movedListing, stripped,
                             refused + movedListing.string() + notOf + "api_one (at " + addressOf(moved, "api_one") +
                                 ") is at " + addressOf(sampled, "api_one") + " there\n"});
        }
        if (library) {
            const fs::path anotherListing = listingOf(another, false);
            cases.push_back({"another library of that name, sampled " + how, anotherListing, stripped,
                             refused + anotherListing.string() + notOf + "api_two (at " +
                                 addressOf(another, "api_two") + ") is at " + addressOf(sampled, "api_two") +
                                 " there\n"});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun tool = runOnListing(c.listing, c.sampled, buildId);
        if (c.refusal.empty()) {
            EXPECT_EQ(tool.exitCode, 0) << tool.output;
            EXPECT_EQ(tool.output.substr(0, 26), "brisel-make-result: wrote ") << tool.output;
        } else {
            EXPECT_EQ(tool.exitCode, 1) << tool.output;
            EXPECT_EQ(tool.output, c.refusal);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MakeResultOfMovedExports,
                         ::testing::Combine(::testing::Values(std::string("library"), std::string("program")),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info) {
                             return std::get<0>(info.param) +
                                    (std::get<1>(info.param) ? "WithBuildId" : "WithoutBuildId");
                         });

TEST_F(MakeResultOfListings, AListingOfTheBuildSampledIsTakenWithAWarningWhereARebuildKeptItsLayout)
{
    // A listing names no build id: one that lies in the rebuild at the sampled path as its
    // sections and labels say may be of either build, and after an edit that moves no code it
    // is the only one with the right lines.
    const std::string source = "static const char greeting[] = \"hello\";\n"
                               "__attribute__((noinline)) int offset(int n)\n"
                               "{\n"
                               "    return n + 7;\n"
                               "}\n"
                               "int main(int argc, char** argv)\n"
                               "{\n"
                               "    (void)argv;\n"
                               "    return offset(argc) + greeting[argc % 5];\n"
                               "}\n";
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = source;
        return text.replace(text.find(from), from.size(), to);
    };
    const fs::path sampled = m_dir.file("sampled") / "program";
    const fs::path atPath = m_dir.file("installed") / "program";
    fs::create_directories(sampled.parent_path());
    fs::create_directories(atPath.parent_path());
    const auto compile = [&](const fs::path& binary, const std::string& text) {
        const fs::path file = m_dir.file("program.c");
        writeBytes(file, text);
        return build(BRISEL_TEST_CXX_COMPILER,
                     {"-x", "c", "-O1", "-g", "-Wl,--build-id", "-o", binary.string(), file.string()});
    };
    ASSERT_TRUE(compile(sampled, source));
    const fs::path listing = listingOf(sampled);
    const std::string sampledId = buildIdOf(sampled);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"a string of the same length", edited("\"hello\"", "\"jello\"")},
        {"a comment line", "/* a comment that moves every line down by one */\n" + source},
        {"a constant", edited("n + 7", "n + 9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(atPath);
        ASSERT_TRUE(compile(atPath, c.text));
        const std::string idNow = buildIdOf(atPath);
        ASSERT_NE(idNow, sampledId);
        const fs::path samples = m_dir.file("run.samples");
        writeBytes(samples, "samples 1\nmodule 0 " + atPath.string() + "\nbuild-id 0 " + sampledId +
                                "\nthread 1 main\nsample 1 0 0x" +
                                hex(std::stoull(addressOf(sampled, "offset"), nullptr, 16)) + " 1000\n");
        fs::remove_all(m_output);
        const ToolRun tool = runMakeResult(
            {"--listing", listing.string(), "--samples", samples.string(), m_output.string()}, m_dir.path());
        EXPECT_EQ(tool.exitCode, 0) << tool.output;
        const std::string warning = matchesTheBuildNow(listing, atPath, idNow, sampledId);
        EXPECT_EQ(tool.output.substr(0, warning.size()), warning) << tool.output;
        EXPECT_NE(tool.output.find("1 samples (0 spinning, 0 outside the program's functions)"), std::string::npos)
            << tool.output;
        EXPECT_TRUE(fs::exists(m_output / "result.db"));
    }
}

TEST_F(MakeResultOfListings, TheSymbolNamesOfAFileWithoutEndsCostAFewTimesItsSizeAtMost)
{
    // A program of many functions, and a copy whose string table holds no NUL (a corrupt or
    // crafted file at the sampled path): every name there runs to the table's end. The names
    // the run keeps of it take no more memory than the file's size allows; peak_memory tells
    // the tool's peak alone, with what the sanitizer keeps of freed memory freed at once.
    std::string source;
    for (int i = 0; i < 3000; ++i)
        source += "int function_with_a_rather_long_name_" + std::to_string(i) + "(int n) { return n + " +
                  std::to_string(i) + "; }\n";
    source += "int main(void) { return 0; }\n";
    const fs::path file = m_dir.file("many.c"), intact = m_dir.file("many"), crafted = m_dir.file("many-crafted");
    writeBytes(file, source);
    ASSERT_TRUE(build(BRISEL_TEST_CXX_COMPILER, {"-x", "c", "-O0", "-o", intact.string(), file.string()}));
    brisel_make_result::ElfFile elf;
    std::string error;
    ASSERT_TRUE(brisel_make_result::readElfFile(intact.string(), elf, error)) << error;
    std::string bytes = readBytes(intact);
    const auto table =
        std::find_if(elf.sections.begin(), elf.sections.end(),
                     [](const brisel_make_result::ElfSection& section) { return section.name == ".strtab"; });
    ASSERT_NE(table, elf.sections.end());
    ASSERT_GT(table->size, 60000u);
    std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(table->fileOffset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(table->fileOffset + table->size), '\0', 'x');
    writeBytes(crafted, bytes);

    // Read by themselves: each name of the intact file, none of the crafted one.
    brisel_make_result::SymbolAddresses names;
    ASSERT_TRUE(brisel_make_result::readElfFile(intact.string(), elf, error, &names)) << error;
    EXPECT_EQ(names.count("function_with_a_rather_long_name_2999"), 1u);
    ASSERT_TRUE(brisel_make_result::readElfFile(crafted.string(), elf, error, &names)) << error;
    EXPECT_TRUE(names.empty()) << names.size() << " names";

    const fs::path listing = listingOf(intact);
    long peakKb[2] = {0, 0};
    int i = 0;
    for (const fs::path& sampled : {intact, crafted}) {
        SCOPED_TRACE(sampled.filename().string());
        const fs::path samples = m_dir.file("many.samples");
        writeBytes(samples, "samples 1\nmodule 0 " + sampled.string() + "\nthread 1 main\n");
        const ToolRun tool = runMeasured({"--listing", listing.string(), "--samples", samples.string(),
                                          m_dir.file("run" + std::to_string(i)).string()},
                                         peakKb[i]);
        ASSERT_EQ(tool.exitCode, 0) << tool.output;
        ++i;
    }
    EXPECT_LT(peakKb[1] - peakKb[0], 16 * 1024) << "intact: " << peakKb[0] << " KB, crafted: " << peakKb[1] << " KB";
}

TEST_F(MakeResultOfListings, ANameThatWouldDemangleLongerThanEveryLabelCostsNothing)
{
    // Each level of pairs names the one below twice: the mangled name grows by a few bytes a
    // level (the second use refers back to the first), the demangled one doubles, to some 30 MB
    // here. Once on a variable template, which no listing labels; once on a function that a
    // listing of main alone leaves out. Each run takes no more memory than the same run on the
    // program without the name.
    std::string levels = "template <class A, class B> struct P {};\nusing T0 = int;\n";
    constexpr int kLevels = 22;
    for (int level = 1; level <= kLevels; ++level)
        levels += "using T" + std::to_string(level) + " = P<T" + std::to_string(level - 1) + ", T" +
                  std::to_string(level - 1) + ">;\n";
    const std::string deepest = "T" + std::to_string(kLevels), main = "int main() { return 0; }\n";
    struct Program {
        const char* name;
        std::string source;
        bool mainAlone; // listed as objdump --disassemble=main lists it
    };
    const Program programs[] = {
        {"plain", levels + main, false},
        {"variable", levels + "template <class T> int chosen = 1;\ntemplate int chosen<" + deepest + ">;\n" + main,
         false},
        {"plain-main-alone", levels + main, true},
        {"function",
         levels + "template <class T> int pick(T) { return 2; }\ntemplate int pick<" + deepest + ">(" + deepest +
             ");\n" + main,
         true},
    };
    std::map<std::string, long> peakKb;
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const fs::path source = m_dir.file(std::string(program.name) + ".cpp"), binary = m_dir.file(program.name);
        writeBytes(source, program.source);
        ASSERT_TRUE(build(BRISEL_TEST_CXX_COMPILER, {"-O0", "-o", binary.string(), source.string()}));
        std::vector<std::string> arguments = brisel_make_result::objdumpArguments("objdump", binary.string());
        if (program.mainAlone)
            *std::find(arguments.begin(), arguments.end(), "-d") = "--disassemble=main";
        std::string text, error;
        ASSERT_TRUE(brisel_make_result::runProgram(arguments, text, error)) << error;
        const fs::path listing = binary.string() + ".objdump", samples = binary.string() + ".samples";
        writeBytes(listing, text);
        writeBytes(samples, "samples 1\nmodule 0 " + binary.string() + "\nthread 1 main\n");
        const ToolRun tool = runMeasured({"--listing", listing.string(), "--samples", samples.string(),
                                          m_dir.file(std::string(program.name) + "-result").string()},
                                         peakKb[program.name]);
        ASSERT_EQ(tool.exitCode, 0) << tool.output;
    }
    for (const auto& [named, plain] : {std::pair{"variable", "plain"}, std::pair{"function", "plain-main-alone"}})
        EXPECT_LT(peakKb[named] - peakKb[plain], 4 * 1024)
            << named << ": " << peakKb[named] << " KB, " << plain << ": " << peakKb[plain] << " KB";
}

TEST_F(MakeResultOfListings, AFifoPutAtTheSampledPathJustAfterALookAtItIsNotWaitedFor)
{
    // Another process may put a FIFO at the sampled path between a look at it and what is opened
    // next; opened as a file, it would wait for a writer that never comes.
    const fs::path source = m_dir.file("program.c"), program = m_dir.file("program");
    writeBytes(source, "int main(void) { return 0; }\n");
    ASSERT_TRUE(build(BRISEL_TEST_CXX_COMPILER, {"-x", "c", "-o", program.string(), source.string()}));
    const fs::path listing = listingOf(program), samples = m_dir.file("program.samples");
    writeBytes(samples, "samples 1\nmodule 0 " + program.string() + "\nthread 1 main\n");
    ASSERT_EQ(mkfifo((program.string() + ".fifo").c_str(), 0600), 0);
    std::vector<std::string> environment = preloading(BRISEL_FIFO_AFTER_LOOK);
    environment.push_back("BRISEL_TEST_FIFO_AFTER_LOOK=" + program.string());
    const pid_t tool = startTool(BRISEL_MAKE_RESULT_TOOL,
                                 {"--listing", listing.string(), "--samples", samples.string(), m_output.string()},
                                 m_dir.path(), environment);
    ASSERT_GT(tool, 0);
    // As long as a whole run may take on a busy machine: it does little more than read the listing.
    int status = 0;
    if (!waitUntil([&] { return waitpid(tool, &status, WNOHANG) == tool; }, std::chrono::seconds(60))) {
        kill(tool, SIGKILL);
        waitpid(tool, &status, 0);
        FAIL() << "the run waits on the FIFO: " << readBytes(m_dir.file("tool-output.txt"));
    }
    const std::string output = readBytes(m_dir.file("tool-output.txt"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("brisel-make-result: wrote "), std::string::npos) << output;
    EXPECT_EQ(fs::status(program).type(), fs::file_type::fifo);
}

TEST_F(MakeResultOnBinaries, AProgramThatCannotBeReadIsSaidToBeSo)
{
    // Its build id recorded at the run or not, the program given may not be read by the user
    // who makes the result: it has no build id or code to tell.
    ASSERT_TRUE(buildLibrary());
    const std::string id = buildIdOf(m_program);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_program.c_str(), 0), 0);
    const fs::path scratch = m_dir.file("other-user");
    fs::create_directory(scratch);
    ASSERT_EQ(chown(scratch.c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
    for (const bool withBuildId : {true, false}) {
        SCOPED_TRACE(withBuildId ? "its build id recorded" : "no build id recorded");
        const fs::path samples = m_dir.file(withBuildId ? "with-id.samples" : "without-id.samples");
        writeBytes(samples, "samples 1\nmodule 0 " + m_program.string() + "\n" +
                                (withBuildId ? "build-id 0 " + id + "\n" : std::string()) + "thread 1 main\n");
        const OtherUserRun other = runAsOtherUser([&] {
            if (access(m_program.c_str(), R_OK) == 0)
                return std::string("readable");
            const ToolRun tool = runMakeResult(
                {"--program", m_program.string(), "--samples", samples.string(), (scratch / "result").string()},
                scratch);
            return std::to_string(tool.exitCode) + "\n" + tool.output;
        });
        ASSERT_TRUE(other.ran) << other.whyNot;
        if (other.answer == "readable")
            GTEST_SKIP() << "a file without read permission can still be read by another user here";
        EXPECT_EQ(other.answer, "1\nbrisel-make-result: cannot read " + m_program.string() + ": Permission denied\n");
    }
}
