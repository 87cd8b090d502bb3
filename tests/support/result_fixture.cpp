/*
 * Writes the tiny result. addCode puts the two functions of kernels.c, their instances, their code
 * ranges and the twelve instructions into a given module. write creates the result, then adds the
 * metrics, module, source file, code, threads and samples in that order, and commits. Each id the
 * writer answers is kept in Ids as it is added, because later records name earlier ones by those
 * ids.
 */
#include "support/result_fixture.h"

#include "sova/strings.h"
#include "tarn/result_writer.h"

namespace brisel_test::tiny {

using namespace tarn_1_18;

const wchar_t* const kSourceText = L"int add(int a, int b)\n"
                                   L"{\n"
                                   L"    return a + b;\n"
                                   L"}\n"
                                   L"\n"
                                   L"void spin(volatile int* flag)\n"
                                   L"{\n"
                                   L"    while (!*flag) {\n"
                                   L"    }\n"
                                   L"}\n";

CodeIds addCode(ResultWriter& w, std::int64_t module, std::int64_t sourceFile)
{
    CodeIds ids;
    ids.addFunction = w.addFunction(L"add", sourceFile, 1, 4);
    ids.spinFunction = w.addFunction(L"spin", sourceFile, 6, 5);
    ids.addInstance = w.addFunctionInstance(ids.addFunction, module);
    ids.spinInstance = w.addFunctionInstance(ids.spinFunction, module);
    w.addCodeRange(ids.addInstance, {module, kAddStart, kAddEnd});
    w.addCodeRange(ids.spinInstance, {module, kSpinStart, kSpinEnd});

    const std::int64_t m = module;
    const std::int64_t f = sourceFile;
    const Instruction instructions[] = {
        {m, 0x1000, 1, L"push rbp", L"add", std::nullopt, f, 2},
        {m, 0x1001, 3, L"mov rbp, rsp", L"", std::nullopt, f, 2},
        {m, 0x1004, 3, L"lea eax, [rdi+rsi]", L"", std::nullopt, f, 3},
        {m, 0x1007, 4, L"mov dword ptr [rbp-4], eax", L"", std::nullopt, f, 3},
        {m, 0x100b, 1, L"pop rbp", L"", std::nullopt, f, 4},
        {m, 0x100c, 1, L"ret", L"", std::nullopt, f, 4},
        {m, 0x1020, 4, L"mov rax, rdi", L"spin", std::nullopt, f, 7},
        {m, 0x1024, 3, L"mov eax, dword ptr [rax]", L".L2", std::nullopt, f, 8},
        {m, 0x1027, 2, L"test eax, eax", L"", std::nullopt, f, 8},
        {m, 0x1029, 2, L"je .L2", L"", 0x1024, f, 8},
        {m, 0x102b, 1, L"ret", L"", std::nullopt, f, 10},
        {m, 0x102c, 8, L"nop dword ptr [rax+rax]", L"", std::nullopt, 0, 0},
    };
    for (const Instruction& insn : instructions)
        w.addInstruction(insn);
    return ids;
}

status_t write(const std::filesystem::path& directory, Ids& ids, std::wstring* errorText)
{
    // A default Program names kSourcePath, kModuleName and kModulePath.
    return write(directory, ids, Program(), errorText);
}

status_t write(const std::filesystem::path& directory, Ids& ids, const Program& program, std::wstring* errorText)
{
    ResultWriter w;
    w.create(SOVA_2_9::strings::utf8_to_utf16(directory.string()), kDisplayName);

    // CPUTime (parent 0) is the parent of EffectiveTime and SpinTime, so it sums to 6.75 + 3.5 =
    // 10.25. InstructionsRetired is an integer count on its own.
    ids.cpuTime = w.addMetric({L"CPUTime", L"CPU Time", HT_TIME, VT_REAL, 0, std::nullopt});
    ids.effectiveTime =
        w.addMetric({L"EffectiveTime", L"Effective Time", HT_TIME, VT_REAL, ids.cpuTime, kEffectiveColour});
    ids.spinTime = w.addMetric({L"SpinTime", L"Spin Time", HT_TIME, VT_REAL, ids.cpuTime, kSpinColour});
    ids.instructionsRetired =
        w.addMetric({L"InstructionsRetired", L"Instructions Retired", HT_COUNT, VT_INTEGER, 0, std::nullopt});

    ids.module = w.addModule(program.moduleName, program.modulePath);
    // The same source text is stored whatever path the Program gives, so only the path tells two
    // programs apart.
    ids.sourceFile = w.addSourceFile(kSourceName, program.sourcePath, std::wstring(kSourceText));
    const CodeIds code = addCode(w, ids.module, ids.sourceFile);
    ids.addFunction = code.addFunction;
    ids.spinFunction = code.spinFunction;
    ids.addInstance = code.addInstance;
    ids.spinInstance = code.spinInstance;
    const std::int64_t m = ids.module;

    ids.mainThread = w.addThread(100, L"main");
    ids.workerThread = w.addThread(101, L"worker");
    const std::int64_t mainT = ids.mainThread, worker = ids.workerThread;
    // Several addresses are picked to fall off instruction starts: 0x1002 lies in the 3-byte
    // instruction at 0x1001, 0x1009 in the 4-byte one at 0x1007, 0x102e in the line-less nop,
    // 0x100e in add()'s gap, and 0x2000 outside all code. EffectiveTime sums to
    // 0.5+0.25+1.0+0.75+0.25+4.0 = 6.75, and InstructionsRetired to 1000+500+300+7 = 1807.
    w.addSample(mainT, m, 0x1000, ids.effectiveTime, 0.5);
    w.addSample(mainT, m, 0x1002, ids.effectiveTime, 0.25);
    w.addSample(mainT, m, 0x1004, ids.effectiveTime, 1.0);
    w.addSample(mainT, m, 0x1004, ids.instructionsRetired, 1000);
    w.addSample(mainT, m, 0x1009, ids.instructionsRetired, 500);
    w.addSample(worker, m, 0x1004, ids.effectiveTime, 0.75);
    w.addSample(worker, m, 0x1025, ids.spinTime, 2.0);
    w.addSample(worker, m, 0x1029, ids.spinTime, 1.5);
    w.addSample(worker, m, 0x1029, ids.instructionsRetired, 300);
    w.addSample(worker, m, 0x102e, ids.effectiveTime, 0.25);
    w.addSample(worker, m, 0x100e, ids.effectiveTime, 4.0);
    w.addSample(worker, m, 0x2000, ids.instructionsRetired, 7);

    const status_t status = w.commit();
    // errorText is filled from the writer after commit, whether or not commit succeeded.
    if (errorText)
        *errorText = w.errorText();
    return status;
}

} // namespace brisel_test::tiny
