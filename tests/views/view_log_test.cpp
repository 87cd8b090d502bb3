// Runs with BRISEL_DEBUG naming a file: the order in which a fill reaches the model, the target
// and the end of the fill, per view, as the debug log tells it, and the editor request's line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/debug_log.h"
#include "support/test_files.h"
#include "views/view_fixture.h"

using namespace brisel_2_9;
using namespace brisel_test;

namespace {

std::string logText()
{
    return readBytes(std::getenv("BRISEL_DEBUG"));
}

// Where the text first occurs at or after from; npos when it does not.
std::size_t find(const std::string& log, const std::string& text, std::size_t from)
{
    return log.find(text, from);
}

class ViewLog : public ViewFixture {};

} // namespace

TEST_F(ViewLog, EachViewFillsItsModelThenPlacesTheTargetThenSaysItIsFilled)
{
    ASSERT_TRUE(g_debugLog.isOn());
    struct Case {
        bool assembly;
        const char* target; // the first line of the target's placement
        const char* filled;
    };
    for (const Case& c : {Case{false, ": target function start line: ", ": source pane is filled"},
                          Case{true, "[brisel] Data table:", ": assembly pane is filled"}}) {
        SCOPED_TRACE(c.assembly ? "assembly" : "source");
        const std::size_t start = logText().size();
        ASSERT_TRUE(load(c.assembly));
        ASSERT_EQ(m_pane->getState(), PANE_STATE_READY);
        const std::string log = logText();
        // The model's data (its table dump) come before the target is placed, and the fill ends
        // after both; the hottest-row step of a function target queries no second table.
        const std::size_t table = find(log, "[brisel] Data table:", start);
        ASSERT_NE(table, std::string::npos);
        const std::size_t target = find(log, c.target, c.assembly ? table + 1 : table);
        const std::size_t filled = find(log, c.filled, table);
        ASSERT_NE(filled, std::string::npos);
        if (!c.assembly) {
            ASSERT_NE(target, std::string::npos);
            EXPECT_LT(target, filled);
        }
        EXPECT_EQ(find(log, c.filled, filled + 1), std::string::npos) << "one fill, one line";
        closePane();
        m_tasks.reset();
        m_configuration.reset();
        m_manager.reset();
        m_results[0].reset();
    }
}

TEST_F(ViewLog, TheEditorRequestIsLoggedBeforeItIsSent)
{
    ASSERT_TRUE(load(false));
    ASSERT_NE(sourceView(), nullptr);
    std::size_t logged = std::string::npos;
    struct Probe : olmix2::subscriber_base_t {
        std::size_t* at;
        void onEditor(const wchar_t*, unsigned, unsigned) { *at = logText().find("opening native editor"); }
    } probe;
    probe.at = &logged;
    m_impl->m_nativeEditorRequested.connect(&probe, &Probe::onEditor);
    const std::size_t before = logText().size();
    sourceView()->openNativeEditor(41);
    const std::string line =
        "[brisel] opening native editor " + wxString(sourceView()->getSourceFile()).utf8_string() + ":41";
    const std::string log = logText();
    const std::size_t at = log.find(line, before);
    ASSERT_NE(at, std::string::npos) << log.substr(before);
    EXPECT_NE(logged, std::string::npos) << "the line is there when the request arrives";
    ASSERT_EQ(m_editor.size(), 1u);
    EXPECT_EQ(m_editor[0].row, 41u);
}
