/*
 * Keeps the test's script in a file-scope pointer and registers a factory with
 * ConfigurationQuintor, so every layout the configuration makes becomes a FakeLayout logging into
 * that script.
 */
#include "support/fake_layout.h"

#include "configuration/configuration_quintor.h"

namespace brisel_test {
namespace {

LayoutScript* g_script = nullptr;

brisel_2_9::sptr_t<brisel_2_9::LayoutQuintor> makeFake(brisel_2_9::ConfigurationQuintor& configuration, bool assembly)
{
    return brisel_2_9::sptr_t<brisel_2_9::LayoutQuintor>(new FakeLayout(configuration, assembly, g_script));
}

} // namespace

void FakeLayout::install(LayoutScript* script)
{
    g_script = script;
    // Passing null clears both the script and the factory, so later tests build real layouts
    // again.
    brisel_2_9::ConfigurationQuintor::setLayoutFactory(script ? &makeFake : nullptr);
}

} // namespace brisel_test
