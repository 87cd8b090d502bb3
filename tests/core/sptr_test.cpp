#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/sptr.h"

using namespace brisel_2_9;

namespace {

struct Tracker {
    int destroyed = 0;
};

class Base : public ref_counter_t<object_interface_t> {
public:
    explicit Base(Tracker* t) : m_tracker(t) {}
    Base(const Base&) = default;
    Base& operator=(const Base&) = default;
    ~Base() override { ++m_tracker->destroyed; }
    sptr_t<Base> m_child; // an object that only this one keeps alive

private:
    Tracker* m_tracker;
};

class Derived : public Base {
public:
    using Base::Base;
};

} // namespace

TEST(Sptr, CountsFromZeroAndDestroysAtTheLastRelease)
{
    Tracker t;
    Base* raw = new Base(&t);
    EXPECT_EQ(raw->ref_count(), 0u); // owned by nobody yet
    {
        sptr_t<Base> a(raw);
        EXPECT_EQ(raw->ref_count(), 1u);
        sptr_t<Base> b = a;
        EXPECT_EQ(raw->add_ref(), 3u);
        EXPECT_EQ(raw->release(), 2u);
        a.reset();
        EXPECT_FALSE(a);
        EXPECT_EQ(t.destroyed, 0);
        EXPECT_EQ(raw->query(), nullptr);
    }
    EXPECT_EQ(t.destroyed, 1);
}

TEST(Sptr, AssignmentTakesTheNewReferenceFirst)
{
    Tracker t;
    sptr_t<Base> a(new Base(&t));
    a = a; // self-assignment
    EXPECT_EQ(a->ref_count(), 1u);

    // Assigning the only holder of an object the object's own child: the child must be taken
    // before the parent (its last owner) goes.
    a->m_child = new Base(&t);
    a = a->m_child;
    EXPECT_EQ(t.destroyed, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->ref_count(), 1u);
    a = nullptr;
    EXPECT_EQ(t.destroyed, 2);
}

TEST(Sptr, CopiesOfCountedObjectsStartAtZero)
{
    Tracker t;
    sptr_t<Base> a(new Base(&t));
    sptr_t<Base> a2 = a;
    Base* copy = new Base(*a);
    EXPECT_EQ(copy->ref_count(), 0u);
    sptr_t<Base> b(copy);
    *b = *a; // assignment leaves both counts alone
    EXPECT_EQ(a->ref_count(), 2u);
    EXPECT_EQ(b->ref_count(), 1u);
}

TEST(Sptr, ConvertsToBaseAndCastsDown)
{
    Tracker t;
    sptr_t<Derived> d(new Derived(&t));
    sptr_t<Base> b = d;
    EXPECT_EQ(d->ref_count(), 2u);
    sptr_t<Derived> back = olmix2::static_sptr_cast<Derived>(b);
    EXPECT_EQ(back.get(), d.get());
    EXPECT_EQ(d->ref_count(), 3u);
}

TEST(Sptr, CountsAreAtomicAcrossThreads)
{
    Tracker t;
    sptr_t<Base> shared(new Base(&t));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([copy = shared] {
            for (int k = 0; k < 20000; ++k) {
                sptr_t<Base> local = copy;
                local.reset();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(shared->ref_count(), 1u);
    shared.reset();
    EXPECT_EQ(t.destroyed, 1);
}

TEST(IsSuccessCode, ZeroAndOneOnly)
{
    for (int code : {0, 1})
        EXPECT_TRUE(isSuccessCode(code)) << code;
    for (int code : {2, -1, -10, 4})
        EXPECT_FALSE(isSuccessCode(code)) << code;
}
