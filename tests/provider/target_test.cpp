// Targets: the factory's kinds, the call-site path format, what each kind of target answers, and
// the selection filters that live as long as their targets.
#include "provider_test_util.h"

#include <cwchar>

using namespace brisel_test;
using namespace quor4_2;

namespace {

TEST(Factory, IsOneObjectAndNamesItsTargetKinds)
{
    // Two calls must compare equal, so every caller shares one factory object rather than getting
    // a fresh one.
    EXPECT_EQ(createQUORPerfFactory(), createQUORPerfFactory());
    unsigned count = 0;
    // The count comes back through the reference argument, and the kinds are checked in this
    // order, not just as a set.
    const wchar_t* const* types = QUORPerfFactory::getSupportedTargetTypes(count);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(types[0], L"tn_function_instance");
    EXPECT_STREQ(types[1], L"tn_code_location");
    EXPECT_STREQ(types[2], L"tn_source_location");
}

class Targets : public ProviderCase {
protected:
    // Goes from the target to its function instance and then to that function; if the target has
    // no instance, a failure is recorded and an empty pointer comes back.
    sptr_t<IFunction> functionOf(const sptr_t<ITarget>& t)
    {
        sptr_t<IFunctionInstance> instance;
        sptr_t<IFunction> function;
        EXPECT_EQ(t->getFunctionInstance(instance), QR_OK);
        if (instance) {
            EXPECT_EQ(instance->getFunction(function), QR_OK);
        }
        return function;
    }
};

// One row of expectations per call-site path; when hasAddress or hasLine is false, the matching
// value is expected to stay 0.
struct KindCase {
    const wchar_t* path;
    const wchar_t* type;
    const wchar_t* function;
    bool hasAddress;
    std::uint64_t address;
    bool hasLine;
    std::uint64_t line;
};

TEST_F(Targets, EachKindOfCallsitePath)
{
    const KindCase cases[] = {
        {L"function:add", L"tn_function_instance", L"add", true, 0x1000, false, 0},
        {L"instance:2", L"tn_function_instance", L"spin", true, 0x1020, false, 0},
        {L"instance:0x1", L"tn_function_instance", L"add", true, 0x1000, false, 0},
        // Inside the 3-byte instruction at 0x1004 (line 3).
        {L"address:demo:0x1005", L"tn_code_location", L"add", true, 0x1005, true, 3},
        {L"address:demo:4136", L"tn_code_location", L"spin", true, 4136, true, 8},
        {L"source:/src/demo/kernels.c:8", L"tn_source_location", L"spin", true, 0x1024, true, 8},
        // A line without code of its own belongs to the function around it.
        {L"source:kernels.c:9", L"tn_source_location", L"spin", true, 0x1024, true, 9},
        // A relative path by the end of the recorded one.
        {L"source:demo/kernels.c:8", L"tn_source_location", L"spin", true, 0x1024, true, 8},
        {L"source:./src/demo/kernels.c:8", L"tn_source_location", L"spin", true, 0x1024, true, 8},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        const auto t = target(*m_first, c.path);
        ASSERT_TRUE(t);
        EXPECT_STREQ(t->getTypeName(), c.type);
        const auto function = functionOf(t);
        ASSERT_TRUE(function);
        EXPECT_STREQ(function->getName(), c.function);
        sptr_t<ICodeLocation> code;
        ASSERT_EQ(t->getCodeLocation(code), QR_OK);
        std::uint64_t address = 0;
        // getAddress answers whether an address exists, and the address is compared either way, so
        // a missing one must leave 0.
        EXPECT_EQ(code->getAddress(address), c.hasAddress);
        EXPECT_EQ(address, c.address);
        sptr_t<ISourceLocation> source;
        // Its return code is not checked because function-instance targets have no source
        // location; only the pointer's presence is compared.
        t->getSourceLocation(source);
        EXPECT_EQ(bool(source), c.hasLine);
        std::uint64_t line = 0;
        if (source) {
            EXPECT_TRUE(source->getLine(line));
            EXPECT_EQ(line, c.line);
        }
        // Every kind reports the same recorded files; the source has an empty identity while the
        // binary's identity is its module name.
        EXPECT_STREQ(t->getSourceFileName(), tiny::kSourcePath);
        EXPECT_STREQ(t->getSourceFileIdentity(), L"");
        EXPECT_STREQ(t->getBinaryFileName(), tiny::kModulePath);
        EXPECT_STREQ(t->getBinaryFileIdentity(), tiny::kModuleName);
    }
}

// createTarget's third argument, when non-empty, decides the target instead of the call-site path;
// an empty one falls back to the call-site path.
TEST_F(Targets, ResolvedPathWinsOverTheCallsitePath)
{
    sptr_t<ITarget> t;
    ASSERT_EQ(factory().createTarget(t, L"function:add", L"function:spin", L"k", L"", m_first.get()), QR_OK);
    sptr_t<IFunctionInstance> instance;
    ASSERT_EQ(t->getFunctionInstance(instance), QR_OK);
    EXPECT_EQ(instance->getId(), m_ids.spinInstance);
    // With an empty resolved path the call-site path "function:add" is used, and a null fifth
    // argument is accepted as well as an empty one.
    ASSERT_EQ(factory().createTarget(t, L"function:add", L"", L"k", nullptr, m_first.get()), QR_OK);
    ASSERT_EQ(t->getFunctionInstance(instance), QR_OK);
    EXPECT_EQ(instance->getId(), m_ids.addInstance);
}

TEST_F(Targets, FailuresAnswerACodeAndNoTarget)
{
    // A path that does not parse gives QR_BAD_CALLSITE_PATH; one that parses but names nothing in
    // the result gives QR_TARGET_NOT_FOUND.
    const struct {
        const wchar_t* path;
        int code;
    } cases[] = {
        {L"", QR_BAD_CALLSITE_PATH},
        {L"add", QR_BAD_CALLSITE_PATH},
        {L"function:", QR_BAD_CALLSITE_PATH},
        {L"instance:-1", QR_BAD_CALLSITE_PATH},
        {L"instance:12x", QR_BAD_CALLSITE_PATH},
        {L"address:demo", QR_BAD_CALLSITE_PATH},
        {L"address:demo:0x", QR_BAD_CALLSITE_PATH},
        {L"source::7", QR_BAD_CALLSITE_PATH},
        {L"instance:99999999999999999999", QR_BAD_CALLSITE_PATH},
        {L"thread:main", QR_BAD_CALLSITE_PATH},
        {L"function:nothere", QR_TARGET_NOT_FOUND},
        {L"instance:77", QR_TARGET_NOT_FOUND},
        {L"address:nothere:0x1000", QR_TARGET_NOT_FOUND},
        {L"source:/src/nothere.c:3", QR_TARGET_NOT_FOUND},
        // A tail is matched by whole parts, and an absolute path only as recorded.
        {L"source:emo/kernels.c:3", QR_TARGET_NOT_FOUND},
        {L"source:other/kernels.c:3", QR_TARGET_NOT_FOUND},
        {L"source:/demo/kernels.c:3", QR_TARGET_NOT_FOUND},
    };
    for (const auto& c : cases) {
        sptr_t<ITarget> t;
        EXPECT_EQ(factory().createTarget(t, c.path, nullptr, L"k", L"", m_first.get()), c.code) << utf8(c.path);
        // In both failure kinds the out pointer stays empty.
        EXPECT_FALSE(t);
    }
    sptr_t<ITarget> t;
    // A null result is an invalid argument even when the path itself is well formed.
    EXPECT_EQ(factory().createTarget(t, L"function:add", nullptr, L"k", L"", nullptr), QR_INVALID_ARGUMENT);
}

// 0x2000 lies in the demo binary but outside every function range, so the target has no instance
// and no source file, yet still knows its binary.
TEST_F(Targets, AnAddressOutsideEveryFunctionIsACodeLocationWithoutInstance)
{
    const auto t = target(*m_first, L"address:demo:0x2000");
    sptr_t<IFunctionInstance> instance;
    EXPECT_NE(t->getFunctionInstance(instance), QR_OK);
    EXPECT_FALSE(instance);
    EXPECT_STREQ(t->getSourceFileName(), nullptr);
    EXPECT_STREQ(t->getBinaryFileName(), tiny::kModulePath);
}

TEST_F(Targets, FunctionRangesAndFileEntries)
{
    const auto t = target(*m_first, L"function:spin");
    const auto function = functionOf(t);
    ASSERT_TRUE(function);
    sptr_t<IFunctionInstance> instance;
    ASSERT_EQ(t->getFunctionInstance(instance), QR_OK);
    std::uint64_t value = 0;
    ASSERT_NE(function->getStartLocation(), nullptr);
    EXPECT_TRUE(function->getStartLocation()->getLine(value));
    EXPECT_EQ(value, 6u);
    EXPECT_TRUE(function->getSourceSize(value));
    EXPECT_EQ(value, 5u);

    sptr_t<ICodeRange> range;
    // spin has exactly one code range, from kSpinStart with size kSpinEnd - kSpinStart, so getNext
    // fails and leaves next empty.
    ASSERT_EQ(instance->getFirstCodeRange(range), QR_OK);
    EXPECT_TRUE(range->getStartAddress(value));
    EXPECT_EQ(value, tiny::kSpinStart);
    EXPECT_TRUE(range->getSize(value));
    EXPECT_EQ(value, tiny::kSpinEnd - tiny::kSpinStart);
    sptr_t<ICodeRange> next;
    EXPECT_NE(range->getNext(next), QR_OK);
    EXPECT_FALSE(next);

    // The file entries carry their level path, so a source entry and a binary entry can be told
    // apart by level as well as by id.
    sptr_t<IFileEntry> source;
    ASSERT_EQ(t->getSourceFile(source), QR_OK);
    EXPECT_STREQ(source->getLevelPath(), kSourceFileLevel);
    EXPECT_EQ(source->getId(), m_ids.sourceFile);
    EXPECT_STREQ(source->getName(), tiny::kSourceName);
    EXPECT_STREQ(source->getPath(), tiny::kSourcePath);
    sptr_t<IModuleInstance> module;
    ASSERT_EQ(t->getModuleInstance(module), QR_OK);
    sptr_t<IFileEntry> binary;
    ASSERT_EQ(module->getModuleFile(binary), QR_OK);
    EXPECT_STREQ(binary->getLevelPath(), kModuleLevel);
    EXPECT_EQ(binary->getId(), m_ids.module);
    EXPECT_STREQ(binary->getName(), tiny::kModuleName);
}

// The edges result holds a function recorded without any source, so every source-related query
// answers "none" instead of failing the test.
TEST_F(Targets, AFunctionWithoutStartOrSizeSaysSo)
{
    const auto t = target(*m_edges, L"function:nosource");
    const auto function = functionOf(t);
    ASSERT_TRUE(function);
    EXPECT_EQ(function->getStartLocation(), nullptr);
    std::uint64_t lines = 0;
    EXPECT_FALSE(function->getSourceSize(lines));
    sptr_t<IFileEntry> source;
    EXPECT_NE(t->getSourceFile(source), QR_OK);
    EXPECT_FALSE(source);
    EXPECT_STREQ(t->getSourceFileName(), nullptr);
}

// A filter name is known only while at least one target made with it is alive: two targets hold
// it, dropping the first keeps it, and dropping the second removes it.
TEST_F(Targets, ASelectionFilterLivesAsLongAsATargetMadeWithIt)
{
    const auto provider = recordSets();
    auto create = [&] {
        sptr_t<IRecordSetQuery> q;
        provider->createQuery(q, nullptr);
        sptr_t<IQueryFilter> f;
        // The lambda returns createFilter's code, which tells whether the name is currently
        // registered.
        return q->createFilter(f, L"lumtar_selection_filter_test_life");
    };
    EXPECT_EQ(create(), QR_UNKNOWN_FILTER);
    auto first = target(*m_first, L"function:add", L"lumtar_selection_filter_test_life");
    auto again = target(*m_first, L"function:add", L"lumtar_selection_filter_test_life");
    EXPECT_EQ(create(), QR_OK);
    // Releasing the first target still leaves the filter known, because again holds it.
    first = nullptr;
    EXPECT_EQ(create(), QR_OK);
    again = nullptr;
    EXPECT_EQ(create(), QR_UNKNOWN_FILTER);
}

} // namespace
