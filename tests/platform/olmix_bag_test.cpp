/*
 * Tests pieces of the olmix platform layer: the variant bag, an ordered key-value store whose
 * typed pointers hold a reference on their object; the type registry, which counts repeated
 * registrations of a name under one id; and the environment reader, whose lookup function can be
 * swapped and restored.
 */
#include <gtest/gtest.h>

#include "olmix/environ.h"
#include "olmix/notype_ptr.h"
#include "olmix/ref_counter.h"
#include "olmix/sptr.h"
#include "olmix/type_registry.h"
#include "olmix/variant_bag.h"

namespace {

// A reference-counted object that counts its own destructions through the given int, so a test can
// see when the last reference went.
class Counted : public olmix2::ref_counter_t<> {
public:
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

} // namespace

TEST(VariantBag, KeepsInsertionOrderAndReplacesInPlace)
{
    olmix2::variant_bag_t bag;
    EXPECT_TRUE(bag.put(L"b", 1));
    EXPECT_TRUE(bag.put(L"a", std::wstring(L"x")));
    EXPECT_TRUE(bag.put(L"c", 2.5));
    // put returns true for a new key and false when it replaces one; the replaced entry keeps its
    // place, so b stays first.
    EXPECT_FALSE(bag.put(L"b", std::wstring(L"again")));

    ASSERT_EQ(bag.size(), 3u);
    EXPECT_EQ(bag.entries()[0].key, L"b");
    EXPECT_EQ(bag.entries()[1].key, L"a");
    EXPECT_EQ(bag.entries()[2].key, L"c");
    EXPECT_EQ(bag.getText(L"b"), L"again");
    // The second argument comes back for a key the bag does not hold.
    EXPECT_EQ(bag.getText(L"missing", L"fallback"), L"fallback");

    EXPECT_TRUE(bag.remove(L"a"));
    EXPECT_FALSE(bag.contains(L"a"));
    // Removing a moves c from index 2 to index 1.
    EXPECT_EQ(bag.entries()[1].key, L"c");
}

TEST(VariantBag, TypedPointersHoldTheirOwnReference)
{
    int destroyed = 0;
    olmix2::sptr_t<Counted> obj(new Counted(&destroyed));
    {
        olmix2::variant_bag_t bag;
        // The typed pointer takes its own reference, so the count goes from 1 to 2 once it is in
        // the bag.
        bag.put(L"obj", olmix2::notype_ptr_t(obj.get(), 7));
        EXPECT_EQ(obj->ref_count(), 2u);

        olmix2::notype_ptr_t out;
        ASSERT_TRUE(bag.get(L"obj", out));
        EXPECT_EQ(out.typeId(), 7u);
        // as returns the object only when the id given matches the one it was stored with.
        EXPECT_EQ(out.as<Counted>(7), obj.get());
        EXPECT_EQ(out.as<Counted>(8), nullptr); // wrong type id
        EXPECT_EQ(bag.find(L"obj"), nullptr);   // not a plain value

        bag.put(L"obj", 5);              // replacing drops the bag's reference
        EXPECT_EQ(obj->ref_count(), 2u); // `out` still holds one
    }
    // After the scope both the bag and out are gone, so only obj holds the object.
    EXPECT_EQ(obj->ref_count(), 1u);
    obj.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(TypeRegistry, RegistersCountsAndWithdraws)
{
    const unsigned a = olmix2::register_type(L"test::A", false);
    const unsigned b = olmix2::register_type(L"test::B", false);
    EXPECT_NE(a, 0u);
    EXPECT_GT(b, a);
    // Registering a name again returns the same id and adds a registration instead of a new id.
    EXPECT_EQ(olmix2::register_type(L"test::A", false), a);
    EXPECT_EQ(olmix2::find_type(L"test::A"), a);

    EXPECT_TRUE(olmix2::deregister_dyncreate_type(a));
    EXPECT_EQ(olmix2::find_type(L"test::A"), a); // one registration left
    EXPECT_TRUE(olmix2::deregister_dyncreate_type(a));
    EXPECT_EQ(olmix2::find_type(L"test::A"), 0u);
    // A third withdrawal of the same id finds nothing and returns false.
    EXPECT_FALSE(olmix2::deregister_dyncreate_type(a));
    EXPECT_EQ(olmix2::type_name(b), L"test::B");
    EXPECT_TRUE(olmix2::deregister_dyncreate_type(b));
}

TEST(Environ, ReadsTheProcessEnvironmentUnlessReplaced)
{
    setenv("BRISEL_TEST_VAR", "v\xc3\xa4", 1);
    // The narrow bytes from the process environment come back as a wide string, and an unset name
    // gives an empty string.
    EXPECT_EQ(olmix2::get_environ_value(L"BRISEL_TEST_VAR"), L"v\u00e4");
    EXPECT_EQ(olmix2::get_environ_value(L"BRISEL_TEST_UNSET_VAR"), L"");

    // set_environ_function returns the lookup it replaces, which is put back below so that the
    // real environment is read again.
    auto previous = olmix2::set_environ_function([](const std::wstring& name) { return L"fake:" + name; });
    EXPECT_EQ(olmix2::get_environ_value(L"X"), L"fake:X");
    olmix2::set_environ_function(previous);
    EXPECT_EQ(olmix2::get_environ_value(L"BRISEL_TEST_VAR"), L"v\u00e4");
    unsetenv("BRISEL_TEST_VAR");
}
