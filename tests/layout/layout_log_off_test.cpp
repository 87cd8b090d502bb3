// With the debug log off, the layouts' failure paths build no log line. The binary replaces the
// global allocation functions to watch the largest block asked for, and the layout under test
// names its view with a text of a million characters: a line built with that name cannot hide.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "core/debug_log.h"
#include "layout/layout_fixture.h"
#include "layout/target_row_view.h"
#include "quor/result_codes.h"

namespace {

std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

void* allocate(std::size_t size)
{
    if (g_watching.load(std::memory_order_relaxed)) {
        std::size_t largest = g_largest.load(std::memory_order_relaxed);
        while (size > largest && !g_largest.compare_exchange_weak(largest, size))
            ;
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace brisel_2_9;
using namespace brisel_test;

namespace {

const std::wstring& longName()
{
    static const std::wstring name(1u << 20, L'x');
    return name;
}
const std::size_t kNameBytes = (1u << 20) * sizeof(wchar_t);

// The assembly layout under a very long view name.
class LongNamedAssembly : public LayoutQuintorAssembly {
public:
    using LayoutQuintorAssembly::LayoutQuintorAssembly;
    void selectHottest(ITargetRowView& view) { selectHottestRow(view, L"lumtar_selection_filter_1"); }

private:
    const ViewTraits& viewTraits() const override
    {
        static const ViewTraits traits{quor4_2::kInstructionLevel,
                                       L"rva",
                                       [](int code) { return code == quor4_2::QR_NO_CODE; },
                                       MODE_ASSEMBLY,
                                       &PaneContentDesc::setResolvedBinaryFileName,
                                       quor4_2::kBinaryFileProperty,
                                       true,
                                       longName().c_str()};
        return traits;
    }
};

class StubRowView : public ITargetRowView {
public:
    void setRowWindow(int, int) override {}
    void selectRow(int) override {}
    void setTargetRow(int) override {}
    void selectHottestRow(const sptr_t<quor4_2::IRecordSet>&) override {}
    int findRowByAddress(std::uint64_t, bool) override { return -1; }
};

// The largest block allocated while fn runs.
std::size_t largestDuring(const std::function<void()>& fn)
{
    g_largest = 0;
    g_watching = true;
    fn();
    g_watching = false;
    return g_largest.load();
}

using LayoutLogOff = LayoutCase;

} // namespace

TEST_F(LayoutLogOff, FailurePathsBuildNoLine)
{
    if (g_debugLog.isOn())
        GTEST_SKIP() << "BRISEL_DEBUG is set for this run";
    // The watch sees a copy of the name.
    EXPECT_GE(largestDuring([] { std::wstring copy = longName(); }), kNameBytes);

    StubRowView view;
    struct Case {
        const char* what;
        std::function<void()> script;
        std::function<void(LongNamedAssembly&)> run;
    } cases[] = {
        {"the view cannot be created", [this] { m_script.createView = quor4_2::QR_ENGINE_ERROR; },
         [](LongNamedAssembly& l) { EXPECT_EQ(l.init(), init_failed); }},
        {"the metric query of init fails", [this] { m_script.execute = quor4_2::QR_ENGINE_ERROR; },
         [](LongNamedAssembly& l) { EXPECT_EQ(l.init(), init_failed); }},
        {"the metric query of an update fails", [this] { m_script.execute = quor4_2::QR_ENGINE_ERROR; },
         [](LongNamedAssembly& l) { EXPECT_FALSE(l.updatePaneData()); }},
        {"the hottest row's query fails", [this] { m_script.createFilter = quor4_2::QR_UNKNOWN_FILTER; },
         [&view](LongNamedAssembly& l) { l.selectHottest(view); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_script.createView = m_script.execute = m_script.createFilter = quor4_2::QR_OK;
        sptr_t<LongNamedAssembly> layout(new LongNamedAssembly(*m_config));
        ASSERT_EQ(layout->init(), init_success); // the records an update and the hottest row need
        c.script();
        EXPECT_LT(largestDuring([&] { c.run(*layout); }), kNameBytes);
    }
}
