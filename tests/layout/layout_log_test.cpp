// Runs with BRISEL_DEBUG naming a file, so the process-wide log is on: which view-creation codes
// mean "no data for this view" and which are failures that the log reports, per layout.
#include <cstdlib>

#include "core/debug_log.h"
#include "core/messages.h"
#include "layout/layout_fixture.h"
#include "quor/result_codes.h"
#include "support/test_files.h"

using namespace brisel_2_9;
using namespace brisel_test;
using namespace quor4_2;

namespace {

// Reads the whole log file named by BRISEL_DEBUG, so each test records its size before acting and
// compares only the part written afterwards; lines left by earlier tests in the same process never
// count.
std::string logText()
{
    return readBytes(std::getenv("BRISEL_DEBUG"));
}

// One row of the table: the kind of view, the code the scripted provider returns from createView,
// the init result that code must give, and the event of the log line.
struct CodeCase {
    View view;
    int code;
    init_result_t expected;
    const char* logged; // the event of the one line written, or null for none
};

// gtest calls this to name a failing parameter, for example the view name followed by the numeric
// code, instead of dumping the struct's bytes.
void PrintTo(const CodeCase& c, std::ostream* out)
{
    *out << viewName(c.view) << " " << c.code;
}

// The two layouts read the same codes differently: for assembly only QR_NO_CODE means no data
// (init_not_available, no line), while for source the three file and line codes do; every other
// error fails with a "creating … query failed" line, and both OK codes log success with the
// resolved file name.
const CodeCase kCodes[] = {
    {View::ASSEMBLY, QR_NO_CODE, init_not_available, nullptr},
    {View::ASSEMBLY, QR_NO_SOURCE_FILE, init_failed, ": creating assembly query failed"},
    {View::ASSEMBLY, QR_SOURCE_UNAVAILABLE, init_failed, ": creating assembly query failed"},
    {View::ASSEMBLY, QR_NO_LINE_INFORMATION, init_failed, ": creating assembly query failed"},
    {View::ASSEMBLY, QR_ENGINE_ERROR, init_failed, ": creating assembly query failed"},
    {View::ASSEMBLY, QR_OK, init_success, ": successfully initialized in assembly mode, /opt/demo/bin/demo"},
    {View::ASSEMBLY, QR_OK_EXISTING, init_success, ": successfully initialized in assembly mode, /opt/demo/bin/demo"},
    {View::SOURCE, QR_NO_SOURCE_FILE, init_not_available, nullptr},
    {View::SOURCE, QR_SOURCE_UNAVAILABLE, init_not_available, nullptr},
    {View::SOURCE, QR_NO_LINE_INFORMATION, init_not_available, nullptr},
    {View::SOURCE, QR_NO_CODE, init_failed, ": creating source query failed"},
    {View::SOURCE, QR_CANCELLED, init_failed, ": creating source query failed"},
    {View::SOURCE, QR_OK, init_success, ": successfully initialized in source mode, /src/demo/kernels.c"},
    {View::SOURCE, QR_OK_EXISTING, init_success, ": successfully initialized in source mode, /src/demo/kernels.c"},
};

class ViewCodes : public LayoutCase, public ::testing::WithParamInterface<CodeCase> {
protected:
    // Builds the exact expected line from the prefix, this configuration's instance id, the event
    // and a CRLF ending, e.g. id 3 with ": creating source query failed" gives "[brisel] quintor
    // configuration 3: creating source query failed\r\n".
    std::string line(const std::string& event) const
    {
        return "[brisel] quintor configuration " + std::to_string(m_config->getInstanceId()) + event + "\r\n";
    }
};

TEST_P(ViewCodes, DecideTheOutcomeAndTheLogLine)
{
    ASSERT_TRUE(g_debugLog.isOn());
    const CodeCase& c = GetParam();
    m_script.createView = c.code;
    // Object counts and the log size are taken before the layout exists, so both later checks
    // cover this case alone.
    const auto start = counts();
    const std::size_t logStart = logText().size();
    sptr_t<LayoutQuintor> layout = makeLayout(c.view);

    EXPECT_EQ(layout->init(), c.expected);
    EXPECT_EQ(logText().substr(logStart), c.logged ? line(c.logged) : "");
    // Only a failure sets the view error text; not-available and success leave getLastError empty.
    if (c.expected == init_failed)
        EXPECT_EQ(layout->getLastError(), getMessage(L"layoutViewError"));
    else
        EXPECT_EQ(layout->getLastError(), L"");
    // The view itself is never kept.
    EXPECT_FALSE(m_script.callsFrom("createView").empty());
    // Dropping the layout must return every count to its starting value, so whatever the layout
    // took while creating the view is released again.
    layout.reset();
    EXPECT_EQ(counts(), start);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewCodes, ::testing::ValuesIn(kCodes));

TEST_F(LayoutCase, AFailedMetricQueryFailsTheInitAndSaysSoInTheLog)
{
    m_script.execute = QR_ENGINE_ERROR;
    for (View view : {View::ASSEMBLY, View::SOURCE}) {
        const std::size_t logStart = logText().size();
        sptr_t<LayoutQuintor> layout = makeLayout(view);
        EXPECT_EQ(layout->init(), init_failed);
        EXPECT_FALSE(layout->recordSet);
        EXPECT_EQ(layout->getLastError(), getMessage(L"layoutMetricQueryError"));
        EXPECT_EQ(logText().substr(logStart), "[brisel] quintor configuration " +
                                                  std::to_string(m_config->getInstanceId()) + ": " + viewName(view) +
                                                  " metric query failed\r\n");
    }
}

TEST_F(LayoutCase, ViewInitAndRecordFailuresAreNotLogged)
{
    // A record set answered with QR_OK_EXISTING fails the assembly init, and a view whose init
    // returns QR_INVALID_ARGUMENT fails the source init; neither failure writes anything to the
    // log.
    m_script.getRecordSet = QR_OK_EXISTING;
    const std::size_t logStart = logText().size();
    EXPECT_EQ(makeLayout(View::ASSEMBLY)->init(), init_failed);
    m_script.getRecordSet = QR_OK;
    m_script.viewInit = QR_INVALID_ARGUMENT;
    EXPECT_EQ(makeLayout(View::SOURCE)->init(), init_failed);
    EXPECT_EQ(logText().substr(logStart), "");
}

} // namespace
