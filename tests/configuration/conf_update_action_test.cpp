/*
 * Checks the configuration update actions. A plain action reports success, and a composite runs
 * its parts in order up to the first failure. A composite also drops the references it holds even
 * when a part throws. RecordingAction logs its name first, then returns its set result or throws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/conf_update_action.h"
#include "configuration/configuration.h"

using namespace brisel_2_9;

namespace {

class RecordingAction : public ConfUpdateAction {
public:
    RecordingAction(std::vector<std::string>* log, std::string name, bool result, bool throws = false)
        : m_log(log), m_name(std::move(name)), m_result(result), m_throws(throws)
    {
    }
    bool execute(sptr_t<ConfigurationBase>) override
    {
        m_log->push_back(m_name);
        if (m_throws)
            throw std::bad_alloc();
        return m_result;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_result;
    bool m_throws;
};

} // namespace

TEST(ConfUpdateAction, PlainActionSucceedsAndChangesNothing)
{
    sptr_t<ConfUpdateAction> action(new ConfUpdateAction);
    EXPECT_TRUE(action->execute(sptr_t<ConfigurationBase>()));
}

TEST(ConfUpdateAction, CompositeRunsInOrderAndStopsAtTheFirstFailure)
{
    // Each case gives the parts' results, the composite's expected answer and the names expected
    // in the log. An empty composite succeeds. The case {true, false, true} runs only a0 and a1
    // and fails.
    struct Case {
        std::vector<bool> results;
        bool expected;
        std::vector<std::string> ran;
    } cases[] = {
        {{}, true, {}},
        {{true, true, true}, true, {"a0", "a1", "a2"}},
        {{true, false, true}, false, {"a0", "a1"}},
        {{false, true}, false, {"a0"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        std::vector<sptr_t<ConfUpdateAction>> actions;
        for (std::size_t i = 0; i < c.results.size(); ++i)
            actions.push_back(new RecordingAction(&log, "a" + std::to_string(i), c.results[i]));
        sptr_t<ConfUpdateAction> composite(new CompositeConfUpdateAction(actions));
        EXPECT_EQ(composite->execute(sptr_t<ConfigurationBase>()), c.expected);
        EXPECT_EQ(log, c.ran);
    }
}

TEST(ConfUpdateAction, CompositeReleasesItsActionsAlsoAfterAThrow)
{
    std::vector<std::string> log;
    sptr_t<ConfUpdateAction> first(new RecordingAction(&log, "first", true));
    {
        sptr_t<ConfUpdateAction> composite(new CompositeConfUpdateAction(
            {first, sptr_t<ConfUpdateAction>(new RecordingAction(&log, "throws", true, true))}));
        // There are two references: `first` itself and the composite's copy.
        EXPECT_EQ(static_cast<RecordingAction*>(first.get())->ref_count(), 2u);
        EXPECT_THROW(composite->execute(sptr_t<ConfigurationBase>()), std::bad_alloc);
    }
    // Back to one reference after the composite left its scope, even though its execute threw.
    EXPECT_EQ(static_cast<RecordingAction*>(first.get())->ref_count(), 1u);
    // Both parts ran, the first one before the part that throws.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "throws"}));
}
