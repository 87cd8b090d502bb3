#include <gtest/gtest.h>

#include "core/type_ids.h"
#include "olmix/type_registry.h"

using namespace brisel_2_9;

namespace {

class FakeProgress : public ref_counter_t<quor4_2::IProgress> {
public:
    void onProgressStart(std::uint32_t) override {}
    void onProgressStep(std::uint32_t) override {}
    void onProgressEnd() override {}
    bool isCanceled() override { return false; }
};

} // namespace

TEST(TypeIds, RegisteredAtLoadInOrder)
{
    EXPECT_EQ(olmix2::find_type(L"meskID_quor4::ITarget"), targetTypeId());
    EXPECT_EQ(olmix2::find_type(L"meskID_quor4::IProgress"), progressTypeId());
    EXPECT_NE(targetTypeId(), 0u);
    EXPECT_LT(targetTypeId(), progressTypeId());
}

TEST(TypeIds, RegistrationWithdrawsInReverseOrder)
{
    {
        TypeRegistration reg{L"test::First", L"test::Second"};
        EXPECT_EQ(olmix2::find_type(L"test::First"), reg.id(0));
        EXPECT_LT(reg.id(0), reg.id(1));
    }
    EXPECT_EQ(olmix2::find_type(L"test::First"), 0u);
    EXPECT_EQ(olmix2::find_type(L"test::Second"), 0u);
}

TEST(TypeIds, RegisterProgressTypePutsATypedPointer)
{
    sptr_t<quor4_2::IProgress> progress(new FakeProgress);
    olmix2::variant_bag_t bag;
    registerProgressType(bag, progress);
    EXPECT_EQ(static_cast<FakeProgress*>(progress.get())->ref_count(), 2u); // the bag's copy only

    olmix2::notype_ptr_t typed;
    ASSERT_TRUE(bag.get(L"quor::propIProgress", typed));
    EXPECT_EQ(typed.typeId(), progressTypeId());
    EXPECT_EQ(typed.as<quor4_2::IProgress>(progressTypeId()), progress.get());

    olmix2::variant_bag_t empty;
    registerProgressType(empty, sptr_t<quor4_2::IProgress>());
    ASSERT_TRUE(empty.get(L"quor::propIProgress", typed));
    EXPECT_EQ(typed.get(), nullptr);
    EXPECT_EQ(typed.typeId(), progressTypeId());
}
