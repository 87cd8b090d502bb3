#include "engine/tiny_result_test.h"

#include "tarn/manipulators.h"
#include "tarn/result_writer.h"

using namespace tarn_1_18;
using namespace brisel_test;

using SchemaRoundTrip = TinyResultTest;

TEST_F(SchemaRoundTrip, MetricTreeKeepsOrderPathsTypesAndColours)
{
    const auto& metrics = m_result->getMetrics();
    ASSERT_EQ(metrics.size(), 4u);
    struct Expected {
        const wchar_t* path;
        const wchar_t* displayName;
        header_type_t header;
        value_type_t value;
        int depth;
        std::size_t children;
    };
    const Expected expected[] = {
        {L"CPUTime", L"CPU Time", HT_TIME, VT_REAL, 0, 2},
        {L"CPUTime:EffectiveTime", L"Effective Time", HT_TIME, VT_REAL, 1, 0},
        {L"CPUTime:SpinTime", L"Spin Time", HT_TIME, VT_REAL, 1, 0},
        {L"InstructionsRetired", L"Instructions Retired", HT_COUNT, VT_INTEGER, 0, 0},
    };
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(metrics[i].path, expected[i].path);
        EXPECT_EQ(metrics[i].displayName, expected[i].displayName);
        EXPECT_EQ(metrics[i].headerType, expected[i].header);
        EXPECT_EQ(metrics[i].valueType, expected[i].value);
        EXPECT_EQ(metrics[i].depth, expected[i].depth);
        EXPECT_EQ(metrics[i].children.size(), expected[i].children);
    }
    EXPECT_EQ(metrics[0].children, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(metrics[1].parentId, m_ids.cpuTime);
    EXPECT_EQ(metrics[1].colour, tiny::kEffectiveColour);
    EXPECT_EQ(metrics[2].colour, tiny::kSpinColour);
    EXPECT_FALSE(metrics[0].colour.has_value());

    EXPECT_EQ(m_result->findMetric(L"SpinTime"), &metrics[2]);
    EXPECT_EQ(m_result->findMetric(L"CPUTime:SpinTime"), &metrics[2]);
    EXPECT_EQ(m_result->findMetric(L"InstructionsRetired:SpinTime"), nullptr);
    EXPECT_EQ(m_result->findMetricById(m_ids.instructionsRetired), &metrics[3]);
}

TEST_F(SchemaRoundTrip, DisplayNamesAndManipulatorColoursByInternalName)
{
    EXPECT_EQ(m_result->get_escaped_tarn_display_name(L"EffectiveTime"), L"Effective Time");
    EXPECT_EQ(m_result->get_escaped_tarn_display_name(L"CPUTime:SpinTime"), L"Spin Time");
    EXPECT_EQ(m_result->get_escaped_tarn_display_name(L"NoSuchMetric"), L"");

    ManipulatorManager manipulators;
    Rgb colour;
    EXPECT_FALSE(manipulators.getColor(L"EffectiveTime", colour)); // not initialised
    ASSERT_TRUE(manipulators.initialize(m_result.get()));
    ASSERT_TRUE(manipulators.getColor(L"SpinTime", colour));
    EXPECT_EQ(colour, tiny::kSpinColour);
    EXPECT_FALSE(manipulators.getColor(L"CPUTime", colour)); // no colour of its own
    EXPECT_FALSE(manipulators.getColor(L"NoSuchMetric", colour));
    EXPECT_FALSE(manipulators.initialize(nullptr));
}

TEST_F(SchemaRoundTrip, ModulesFilesThreadsAndNames)
{
    EXPECT_EQ(m_result->getDisplayName(), tiny::kDisplayName);
    EXPECT_EQ(m_result->get_database()->get_database_dir(), directory());

    ASSERT_EQ(m_result->getModules().size(), 1u);
    EXPECT_EQ(m_result->findModule(m_ids.module)->path, tiny::kModulePath);
    EXPECT_EQ(m_result->findModule(m_ids.module + 1), nullptr);

    const SourceFile* file = m_result->findSourceFileByPath(tiny::kSourcePath);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->id, m_ids.sourceFile);
    EXPECT_EQ(file->name, tiny::kSourceName);
    EXPECT_TRUE(file->hasText);
    std::wstring text;
    EXPECT_EQ(m_result->getSourceText(m_ids.sourceFile, text), TN_OK);
    EXPECT_EQ(text, tiny::kSourceText);
    EXPECT_EQ(m_result->getSourceText(m_ids.sourceFile + 1, text), TN_NOT_FOUND);

    ASSERT_EQ(m_result->getThreads().size(), 2u);
    EXPECT_EQ(m_result->getThreads()[1].name, L"worker");
    EXPECT_EQ(m_result->getThreads()[1].osId, 101);
}

// A stored text of megabytes (over many database pages) is read back byte for byte, as UTF-8
// and as wide text; a file stored without text has none.
TEST(StoredSourceText, ALongTextIsReadAsItWasWritten)
{
    std::wstring text;
    for (int i = 0; text.size() < 3'000'000; ++i)
        text += L"line " + std::to_wstring(i) + (i % 3 ? L" \u00e9t\u00e9 \U0001F600\r\n" : L"\t{}\n");
    TempDir dir;
    ResultWriter w;
    w.create((dir.path() / "long").wstring(), L"Long");
    const std::int64_t stored = w.addSourceFile(L"long.c", L"/src/long.c", text);
    const std::int64_t bare = w.addSourceFile(L"bare.c", L"/src/bare.c");
    ASSERT_EQ(w.commit(), TN_OK);
    std::unique_ptr<Result> result;
    ASSERT_EQ(Result::open((dir.path() / "long").wstring(), result), TN_OK);

    Array<char> utf8;
    ASSERT_EQ(result->getSourceText(stored, utf8), TN_OK);
    EXPECT_EQ(std::string(utf8.data(), utf8.size()), SOVA_2_9::strings::utf16_to_utf8(text));
    std::wstring wide;
    ASSERT_EQ(result->getSourceText(stored, wide), TN_OK);
    EXPECT_EQ(wide, text);
    EXPECT_EQ(result->getSourceText(bare, utf8), TN_NOT_FOUND);
    EXPECT_TRUE(utf8.empty());
}

TEST_F(SchemaRoundTrip, FunctionInstancesByNameByIdAndByAddress)
{
    std::vector<FunctionInstance> found;
    ASSERT_EQ(m_result->findFunctionInstances(L"spin", found), TN_OK);
    ASSERT_EQ(found.size(), 1u);
    const FunctionInstance& spin = found[0];
    EXPECT_EQ(spin.id, m_ids.spinInstance);
    EXPECT_EQ(spin.moduleId, m_ids.module);
    EXPECT_EQ(spin.function.name, L"spin");
    EXPECT_EQ(spin.function.sourceFileId, m_ids.sourceFile);
    EXPECT_EQ(spin.function.startLine, 6u);
    EXPECT_EQ(spin.function.lineCount, 5u);
    EXPECT_EQ(spin.ranges, (std::vector<CodeRange>{{m_ids.module, tiny::kSpinStart, tiny::kSpinEnd}}));

    ASSERT_EQ(m_result->findFunctionInstances(L"missing", found), TN_OK);
    EXPECT_TRUE(found.empty());
    FunctionInstance instance;
    EXPECT_EQ(m_result->getFunctionInstance(m_ids.addInstance, instance), TN_OK);
    EXPECT_EQ(instance.function.name, L"add");
    EXPECT_EQ(m_result->getFunctionInstance(999, instance), TN_NOT_FOUND);

    struct Case {
        std::uint64_t rva;
        std::int64_t instance; // 0: none
    };
    const Case cases[] = {{0x1000, m_ids.addInstance},  {0x100f, m_ids.addInstance},  {0x1010, 0}, {0x0fff, 0},
                          {0x1020, m_ids.spinInstance}, {0x1033, m_ids.spinInstance}, {0x1034, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rva);
        const status_t status = m_result->findFunctionInstanceAt(m_ids.module, c.rva, instance);
        if (c.instance) {
            ASSERT_EQ(status, TN_OK);
            EXPECT_EQ(instance.id, c.instance);
        } else {
            EXPECT_EQ(status, TN_NOT_FOUND);
        }
    }
}

TEST_F(SchemaRoundTrip, InstructionsOfARangeAscendWithLabelsJumpsAndLines)
{
    std::vector<Instruction> insns;
    ASSERT_EQ(m_result->getInstructions({m_ids.module, tiny::kSpinStart, tiny::kSpinEnd}, insns), TN_OK);
    ASSERT_EQ(insns.size(), 6u);
    const std::uint64_t addresses[] = {0x1020, 0x1024, 0x1027, 0x1029, 0x102b, 0x102c};
    for (std::size_t i = 0; i < insns.size(); ++i)
        EXPECT_EQ(insns[i].rva, addresses[i]);
    EXPECT_EQ(insns[1].label, L".L2");
    EXPECT_EQ(insns[1].size, 3u);
    EXPECT_EQ(insns[1].text, L"mov eax, dword ptr [rax]");
    EXPECT_EQ(insns[1].line, 8u);
    EXPECT_EQ(insns[1].sourceFileId, m_ids.sourceFile);
    EXPECT_EQ(insns[2].label, L"");
    EXPECT_EQ(insns[3].jumpTarget, std::optional<std::uint64_t>(0x1024));
    EXPECT_FALSE(insns[2].jumpTarget.has_value());
    EXPECT_EQ(insns[5].line, 0u);
    EXPECT_EQ(insns[5].sourceFileId, 0);

    ASSERT_EQ(m_result->getInstructions({m_ids.module, 0, 0x10000}, insns), TN_OK);
    EXPECT_EQ(insns.size(), std::size_t(tiny::kInstructionCount));
}

TEST(ResultWriter, DisplayNameFallsBackToTheDirectoryName)
{
    TempDir dir;
    ResultWriter writer;
    ASSERT_EQ(writer.create(dir.wfile("run-42"), L""), TN_OK);
    ASSERT_EQ(writer.commit(), TN_OK);
    std::unique_ptr<Result> result;
    ASSERT_EQ(Result::open(dir.wfile("run-42"), result), TN_OK);
    EXPECT_EQ(result->getDisplayName(), L"run-42");
    EXPECT_TRUE(result->getMetrics().empty());
}

TEST(ResultWriter, RefusesDataThatBreakTheFormatAndLeavesNoResult)
{
    struct Case {
        const char* what;
        void (*write)(ResultWriter&);
    };
    const Case cases[] = {
        {"metric name with ':'",
         [](ResultWriter& w) {
             w.addMetric({L"A:B", L"A", HT_COUNT, VT_INTEGER, 0, {}});
         }},
        {"unknown parent metric",
         [](ResultWriter& w) {
             w.addMetric({L"A", L"A", HT_COUNT, VT_INTEGER, 7, {}});
         }},
        {"sample of an unknown metric", [](ResultWriter& w) { w.addSample(1, 1, 0, 99, 1); }},
        {"fractional count",
         [](ResultWriter& w) {
             const auto m = w.addMetric({L"Count", L"Count", HT_COUNT, VT_INTEGER, 0, {}});
             w.addSample(w.addThread(1, L"t"), w.addModule(L"m", L"/m"), 0, m, 0.5);
         }},
        {"sample of a parent metric",
         [](ResultWriter& w) {
             const auto parent = w.addMetric({L"P", L"P", HT_TIME, VT_REAL, 0, {}});
             w.addMetric({L"C", L"C", HT_TIME, VT_REAL, parent, {}});
             w.addSample(w.addThread(1, L"t"), w.addModule(L"m", L"/m"), 0, parent, 1.0);
         }},
        {"empty code range",
         [](ResultWriter& w) {
             const auto module = w.addModule(L"m", L"/m");
             w.addCodeRange(w.addFunctionInstance(w.addFunction(L"f", 0, 0, 0), module), {module, 8, 8});
         }},
        {"instruction of an unknown module",
         [](ResultWriter& w) {
             w.addInstruction({5, 0x10, 2, L"nop", L"", std::nullopt, 0, 0});
         }},
        {"two instructions at one address",
         [](ResultWriter& w) {
             const auto module = w.addModule(L"m", L"/m");
             w.addInstruction({module, 0x10, 2, L"nop", L"", std::nullopt, 0, 0});
             w.addInstruction({module, 0x10, 1, L"ret", L"", std::nullopt, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ResultWriter writer;
        ASSERT_EQ(writer.create(dir.path().wstring(), L"bad"), TN_OK);
        c.write(writer);
        EXPECT_EQ(writer.commit(), TN_INVALID_ARGUMENT);
        EXPECT_FALSE(writer.errorText().empty());
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST_F(SchemaRoundTrip, WriterNeverReplacesAnExistingResult)
{
    ResultWriter writer;
    EXPECT_EQ(writer.create(directory(), L"again"), TN_ALREADY_EXISTS);
    EXPECT_EQ(writer.addModule(L"m", L"/m"), 0);
    EXPECT_EQ(writer.commit(), TN_ALREADY_EXISTS);
    std::unique_ptr<Result> reopened;
    ASSERT_EQ(Result::open(directory(), reopened), TN_OK);
    EXPECT_EQ(reopened->getDisplayName(), tiny::kDisplayName);
}
