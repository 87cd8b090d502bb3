#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sptr.h"
#include "olmix/signal.h"

using olmix2::signal_t;
using olmix2::subscriber_base_t;

namespace {

std::vector<std::string> g_calls;

class Listener : public subscriber_base_t {
public:
    explicit Listener(std::string name) : m_name(std::move(name)) {}
    void onA(int v) { g_calls.push_back(m_name + ".a" + std::to_string(v)); }
    void onB(int v) { g_calls.push_back(m_name + ".b" + std::to_string(v)); }

    // Callbacks that change the world during an emission.
    std::function<void(int)> action;
    void onAction(int v)
    {
        g_calls.push_back(m_name + ".act" + std::to_string(v));
        if (action)
            action(v);
    }

private:
    std::string m_name;
};

class SignalTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
};

} // namespace

TEST_F(SignalTest, CallsInConnectionOrderAndIgnoresDuplicates)
{
    signal_t<int> sig;
    Listener a("A"), b("B");
    sig.connect(&a, &Listener::onA);
    sig.connect(&b, &Listener::onA);
    sig.connect(&a, &Listener::onB);
    sig.connect(&a, &Listener::onA); // already there
    sig.emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.a1", "B.a1", "A.b1"}));
    EXPECT_EQ(sig.connectionCount(), 3u);
}

TEST_F(SignalTest, DestroyedSubscriberLeavesEverySignal)
{
    signal_t<int> s1, s2;
    {
        Listener a("A");
        s1.connect(&a, &Listener::onA);
        s1.connect(&a, &Listener::onB);
        s2.connect(&a, &Listener::onA);
    }
    EXPECT_EQ(s1.connectionCount(), 0u);
    EXPECT_EQ(s2.connectionCount(), 0u);
    s1.emit(1);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(SignalTest, SubscriberDestroyedInItsOwnCallback)
{
    signal_t<int> sig;
    auto a = std::make_unique<Listener>("A");
    Listener b("B");
    sig.connect(a.get(), &Listener::onAction);
    sig.connect(a.get(), &Listener::onA);
    sig.connect(&b, &Listener::onA);
    a->action = [&](int) { a.reset(); };
    sig.emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.act1", "B.a1"}));
    EXPECT_EQ(sig.connectionCount(), 1u);
    g_calls.clear();
    sig.emit(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"B.a2"}));
}

TEST_F(SignalTest, SignalDestroyedInCallbackEndsOuterAndNestedEmissions)
{
    auto sig = std::make_unique<signal_t<int>>();
    Listener a("A"), b("B");
    sig->connect(&a, &Listener::onAction);
    sig->connect(&b, &Listener::onA);
    int depth = 0;
    a.action = [&](int v) {
        if (depth++ == 0)
            sig->emit(v + 10); // nested emission, in which the signal dies
        else
            sig.reset();
    };
    sig->emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.act1", "A.act11"}));
    EXPECT_FALSE(sig);
    // The listeners are no longer connected to anything and can go.
}

TEST_F(SignalTest, ConnectionsMadeDuringEmissionAreReached)
{
    signal_t<int> sig;
    Listener a("A"), b("B");
    sig.connect(&a, &Listener::onAction);
    a.action = [&](int) { sig.connect(&b, &Listener::onA); };
    sig.emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.act1", "B.a1"}));
}

TEST_F(SignalTest, NestedEmissionAndBlankEntriesRemovedOnce)
{
    signal_t<int> sig;
    Listener a("A");
    auto b = std::make_unique<Listener>("B");
    Listener c("C");
    sig.connect(&a, &Listener::onAction);
    sig.connect(b.get(), &Listener::onA);
    sig.connect(&c, &Listener::onA);
    bool nested = false;
    a.action = [&](int) {
        if (nested)
            return;
        nested = true;
        sig.emit(2);
        b.reset(); // blanked while the outer emission runs
    };
    sig.emit(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.act1", "A.act2", "B.a2", "C.a2", "C.a1"}));
    EXPECT_EQ(sig.connectionCount(), 2u);
}

TEST_F(SignalTest, ForwardingChainAndDestroyingTheMiddleSignal)
{
    signal_t<int> source;
    auto middle = std::make_unique<signal_t<int>>();
    signal_t<int> sink;
    Listener host("H");
    source.connect(*middle);
    middle->connect(sink);
    sink.connect(&host, &Listener::onA);
    source.emit(5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"H.a5"}));

    middle.reset();
    EXPECT_EQ(source.connectionCount(), 0u);
    g_calls.clear();
    source.emit(6);
    EXPECT_TRUE(g_calls.empty());
    sink.emit(7); // the sink keeps its own subscriber
    EXPECT_EQ(g_calls, (std::vector<std::string>{"H.a7"}));
}

TEST_F(SignalTest, ThrowingCallbackLeavesTheSignalUsable)
{
    signal_t<int> sig;
    Listener a("A"), b("B");
    sig.connect(&a, &Listener::onAction);
    sig.connect(&b, &Listener::onA);
    a.action = [](int v) {
        if (v == 1)
            throw std::bad_alloc();
    };
    EXPECT_THROW(sig.emit(1), std::bad_alloc);
    g_calls.clear();
    sig.emit(2); // a stale emitting state would make this emission a nested one
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A.act2", "B.a2"}));
    {
        Listener gone("G");
        sig.connect(&gone, &Listener::onA);
    }
    EXPECT_EQ(sig.connectionCount(), 2u); // erased at once: no emission runs
}

namespace {

class Counted : public brisel_2_9::ref_counter_t<> {};

class Holder : public subscriber_base_t {
public:
    void take(brisel_2_9::sptr_t<Counted> p, std::wstring text)
    {
        seen = p->ref_count();
        last = text;
    }
    unsigned seen = 0;
    std::wstring last;
};

} // namespace

TEST_F(SignalTest, EachCallbackGetsItsOwnCopies)
{
    signal_t<brisel_2_9::sptr_t<Counted>, std::wstring> sig;
    Holder h;
    sig.connect(&h, &Holder::take);
    brisel_2_9::sptr_t<Counted> obj(new Counted);
    sig.emit(obj, L"name");
    EXPECT_GE(h.seen, 2u); // the callback's copy holds a reference of its own
    EXPECT_EQ(h.last, L"name");
    EXPECT_EQ(obj->ref_count(), 1u);
}
