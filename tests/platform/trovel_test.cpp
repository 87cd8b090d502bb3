/*
 * Checks that TV_2_8::ObjectPtr adds and releases references only through IReferenced. Thing
 * counts its references in a public field that the test reads after each copy, assignment and
 * scope exit.
 */
#include <gtest/gtest.h>

#include "trovel/object_ptr.h"

namespace {

class Thing : public TV_2_8::IReferenced {
public:
    void* queryInterface(const char*) override { return nullptr; }
    unsigned addRef() override { return ++refs; }
    unsigned releaseRef() override { return --refs; }
    unsigned refs = 0;
};

} // namespace

TEST(ObjectPtr, CountsThroughTheInterface)
{
    Thing a, b;
    {
        TV_2_8::ObjectPtr<Thing> p(&a);
        EXPECT_EQ(a.refs, 1u);
        TV_2_8::ObjectPtr<Thing> q(p);
        EXPECT_EQ(a.refs, 2u);
        // Assigning the pointer already held neither adds nor releases a reference.
        q = &a; // the same pointer: nothing changes
        EXPECT_EQ(a.refs, 2u);
        q = &b;
        EXPECT_EQ(a.refs, 1u);
        EXPECT_EQ(b.refs, 1u);
        // Assignment releases the old target before taking the new one, so a drops to 0 and b
        // rises to 2.
        p = q;
        EXPECT_EQ(a.refs, 0u);
        EXPECT_EQ(b.refs, 2u);
    }
    // Both pointers leave scope, each releasing b once.
    EXPECT_EQ(b.refs, 0u);
    TV_2_8::ObjectPtr<Thing> empty;
    EXPECT_FALSE(empty);
}
