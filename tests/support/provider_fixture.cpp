/*
 * Writes three results into the fixture's temporary folder and opens each for the provider tests:
 * "first" by tiny::write, "second" with a differently ordered metric tree, an extra module and two
 * threads, and "edges" with functions that lack code ranges, source or lines.
 */
#include "support/provider_fixture.h"

#include "sova/strings.h"
#include "tarn/result_writer.h"

namespace brisel_test {

using namespace tarn_1_18;

namespace second {

// Builds the second result; each writer call uses ids answered by earlier calls, so metrics,
// modules and files are added before the functions and samples that name them.
status_t write(const std::filesystem::path& directory, std::wstring* errorText)
{
    ResultWriter w;
    w.create(SOVA_2_9::strings::utf8_to_utf16(directory.string()), L"Second run");
    const auto instructions =
        w.addMetric({L"InstructionsRetired", L"Instructions Retired", HT_COUNT, VT_INTEGER, 0, std::nullopt});
    const auto cpu = w.addMetric({L"CPUTime", L"CPU Time", HT_TIME, VT_REAL, 0, std::nullopt});
    // Spin Time and Effective Time are given cpu in the field where the top-level metrics give 0.
    const auto spin = w.addMetric({L"SpinTime", L"Spin Time", HT_TIME, VT_REAL, cpu, std::nullopt});
    const auto effective = w.addMetric({L"EffectiveTime", L"Effective Time", HT_TIME, VT_REAL, cpu, std::nullopt});
    // The order of siblings differs too; the provider matches metrics by path.
    (void)spin;

    // The extra module and its source file are added ahead of the tiny ones, and its only function
    // "other" gets the range 0x10 to 0x20 with one instruction at its start.
    const auto other = w.addModule(L"libother.so", L"/usr/lib/libother.so");
    w.addSourceFile(L"other.c", L"/src/other/other.c", std::wstring(L"int other;\n"));
    const auto module = w.addModule(tiny::kModuleName, tiny::kModulePath);
    const auto file = w.addSourceFile(tiny::kSourceName, tiny::kSourcePath, std::wstring(tiny::kSourceText));
    const auto otherFunction = w.addFunction(L"other", 0, 0, 0);
    w.addCodeRange(w.addFunctionInstance(otherFunction, other), {other, 0x10, 0x20});
    w.addInstruction({other, 0x10, 16, L"nop", L"other", std::nullopt, 0, 0});
    tiny::addCode(w, module, file);
    const auto mainT = w.addThread(200, L"main");
    const auto worker = w.addThread(201, L"worker");
    // Samples are split over two threads and two modules; the one in libother falls at 0x10,
    // inside the range given to "other".
    w.addSample(mainT, module, 0x1000, effective, 1.0);
    w.addSample(mainT, module, 0x1004, instructions, 200);
    w.addSample(worker, module, 0x1025, spin, 0.5);
    w.addSample(worker, other, 0x10, instructions, 9);
    // The writer's error text is copied out whatever the status, and only when the caller passed
    // somewhere to put it.
    const status_t status = w.commit();
    if (errorText)
        *errorText = w.errorText();
    return status;
}

} // namespace second

namespace edges {

// Builds a result with one function for each edge case: "noranges" has lines but no code range,
// "nosource" has code but no source file, "lost" names a file given without text, and "nolines"
// has code whose instruction names no file or line.
status_t write(const std::filesystem::path& directory, std::wstring* errorText)
{
    ResultWriter w;
    w.create(SOVA_2_9::strings::utf8_to_utf16(directory.string()), L"Edges");
    const auto count = w.addMetric({L"Count", L"Count", HT_COUNT, VT_INTEGER, 0, std::nullopt});
    const auto module = w.addModule(L"edges", L"/opt/edges/edges");
    const auto lost = w.addSourceFile(L"lost.c", L"/nowhere/brisel-test/lost.c");
    const auto nolines = w.addSourceFile(L"nolines.c", L"/src/nolines.c", std::wstring(L"a\nb\n"));

    w.addFunctionInstance(w.addFunction(L"noranges", nolines, 1, 2), module);
    const auto nosource = w.addFunctionInstance(w.addFunction(L"nosource", 0, 0, 0), module);
    w.addCodeRange(nosource, {module, 0x100, 0x104});
    w.addInstruction({module, 0x100, 4, L"nop", L"nosource", std::nullopt, 0, 0});
    const auto lostInstance = w.addFunctionInstance(w.addFunction(L"lost", lost, 1, 1), module);
    w.addCodeRange(lostInstance, {module, 0x200, 0x204});
    w.addInstruction({module, 0x200, 4, L"nop", L"lost", std::nullopt, lost, 1});
    const auto nolinesInstance = w.addFunctionInstance(w.addFunction(L"nolines", nolines, 1, 2), module);
    w.addCodeRange(nolinesInstance, {module, 0x300, 0x304});
    w.addInstruction({module, 0x300, 4, L"nop", L"nolines", std::nullopt, 0, 0});
    const auto thread = w.addThread(1, L"t");
    // The result's only sample falls at 0x100, inside the range of "nosource".
    w.addSample(thread, module, 0x100, count, 1);
    const status_t status = w.commit();
    if (errorText)
        *errorText = w.errorText();
    return status;
}

} // namespace edges

// Each ASSERT ends SetUp at its first failure and prints the writer's error text, so no test runs
// against a result that was not fully written and opened.
void ProviderTest::SetUp()
{
    std::wstring error;
    ASSERT_EQ(tiny::write(m_dir.path() / "first", m_ids, &error), TN_OK) << SOVA_2_9::strings::utf16_to_utf8(error);
    ASSERT_EQ(second::write(m_dir.path() / "second", &error), TN_OK) << SOVA_2_9::strings::utf16_to_utf8(error);
    ASSERT_EQ(edges::write(m_dir.path() / "edges", &error), TN_OK) << SOVA_2_9::strings::utf16_to_utf8(error);
    ASSERT_EQ(Result::open(m_dir.wfile("first"), m_first), TN_OK);
    ASSERT_EQ(Result::open(m_dir.wfile("second"), m_second), TN_OK);
    ASSERT_EQ(Result::open(m_dir.wfile("edges"), m_edges), TN_OK);
}

// Writes the bytes under name in the temporary folder and answers the wide path for APIs that take
// one.
std::wstring ProviderTest::writeFile(const std::string& name, const std::string& bytes) const
{
    writeBytes(m_dir.file(name), bytes);
    return m_dir.wfile(name);
}

} // namespace brisel_test
