/*
 * Checks how PaneContentDesc chooses a display mode, compares itself with another descriptor, and
 * produces a pane title and tooltip from a target. describe fills a fresh FakeTarget with optional
 * file names and identities, builds a descriptor from it, and checks that the descriptor kept no
 * reference to the target. Table-driven cases then compare the mode, the original file names,
 * equality, and the title and tooltip texts.
 */
#include <gtest/gtest.h>

#include <optional>

#include "pane/pane_content_desc.h"
#include "support/fake_target.h"

using namespace brisel_2_9;
using brisel_test::FakeTarget;

namespace {

using opt = std::optional<std::wstring>;

// A nullopt field models a target that reports nothing for that field.
PaneContentDesc describe(opt src, opt srcId, opt bin, opt binId)
{
    sptr_t<FakeTarget> t(new FakeTarget);
    t->sourceFile = src;
    t->sourceIdentity = srcId;
    t->binaryFile = bin;
    t->binaryIdentity = binId;
    PaneContentDesc d{sptr_t<quor4_2::ITarget>(t)};
    // Only t still holds the target once the descriptor is built, so the descriptor keeps what it
    // needs without holding the target.
    EXPECT_EQ(t->ref_count(), 1u); // the descriptor gives its reference back
    return d;
}

} // namespace

// Mode rule checked by the table: source whenever a source file is reported, otherwise assembly
// when only a binary is reported, otherwise none. A null target also gives none.
TEST(PaneContentDesc, ModeFromWhatTheTargetReports)
{
    struct Case {
        opt src, bin;
        brisel_2_9::mode_t mode;
    } cases[] = {
        {L"a.cpp", L"a.so", MODE_SOURCE},
        {std::nullopt, L"a.so", MODE_ASSEMBLY},
        {L"a.cpp", std::nullopt, MODE_SOURCE},
        {std::nullopt, std::nullopt, MODE_NONE},
    };
    for (const auto& c : cases) {
        const PaneContentDesc d = describe(c.src, std::nullopt, c.bin, std::nullopt);
        EXPECT_EQ(d.getMode(), c.mode);
        // The original names repeat what the target reported, and read as empty when the target
        // reported nothing.
        EXPECT_EQ(d.getOriginalSourceFileName(), c.src.value_or(L""));
        EXPECT_EQ(d.getOriginalBinaryFileName(), c.bin.value_or(L""));
    }
    EXPECT_EQ(PaneContentDesc(sptr_t<quor4_2::ITarget>()).getMode(), MODE_NONE);
}

// In source mode, equality compares the source file and its identity. In assembly mode it compares
// the binary and its identity.
TEST(PaneContentDesc, EqualityComparesTheShownFileAndItsIdentity)
{
    const auto src = [](opt id) { return describe(L"a.cpp", id, L"a.so", L"b1"); };
    EXPECT_TRUE(src(L"i1") == src(L"i1"));
    EXPECT_FALSE(src(L"i1") == src(L"i2"));
    EXPECT_TRUE(src(std::nullopt) == src(L"")); // a null identity reads as empty text

    PaneContentDesc resolved = src(L"i1");
    // A resolved path does not take part in the comparison: the resolved descriptor still equals
    // an unresolved one with the same file and identity.
    resolved.setResolvedSourceFileName(L"/found/a.cpp");
    EXPECT_TRUE(resolved == src(L"i1"));

    PaneContentDesc asmA = src(L"i1"), asmB = src(L"other");
    asmA.setMode(MODE_ASSEMBLY);
    asmB.setMode(MODE_ASSEMBLY);
    // asmA and asmB differ only in source identity (i1 against other), and that is ignored once
    // both are in assembly mode.
    EXPECT_TRUE(asmA == asmB);        // same binary and binary identity
    EXPECT_FALSE(asmA == src(L"i1")); // modes differ

    // Descriptors with no target, or with a target that reports nothing, are never equal, not even
    // to themselves.
    EXPECT_FALSE(PaneContentDesc() == PaneContentDesc());
    const PaneContentDesc bare = describe(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(bare == bare);
}

// The tooltip is the resolved name when one is set, otherwise the original name. The title is the
// part after the last slash or backslash, or the whole name when it has no separator.
TEST(PaneContentDesc, TitleAndToolTip)
{
    struct Case {
        PaneContentDesc desc;
        std::wstring toolTip, title;
    };
    PaneContentDesc resolvedSrc = describe(L"a.cpp", std::nullopt, std::nullopt, std::nullopt);
    resolvedSrc.setResolvedSourceFileName(L"C:\\work\\src\\main.cpp");
    PaneContentDesc resolvedBin = describe(std::nullopt, std::nullopt, L"bin/app", std::nullopt);
    resolvedBin.setResolvedBinaryFileName(L"/opt/app/bin/app");
    PaneContentDesc binOnlySource = describe(L"x.cpp", std::nullopt, std::nullopt, std::nullopt);
    // Assembly mode with no binary reported leaves nothing to name, so both texts are expected to
    // be the placeholder.
    binOnlySource.setMode(MODE_ASSEMBLY);

    Case cases[] = {
        {resolvedSrc, L"C:\\work\\src\\main.cpp", L"main.cpp"},
        {describe(L"/home/u/src/util.c", std::nullopt, std::nullopt, std::nullopt), L"/home/u/src/util.c", L"util.c"},
        {describe(L"bare.c", std::nullopt, std::nullopt, std::nullopt), L"bare.c", L"bare.c"},
        {resolvedBin, L"/opt/app/bin/app", L"app"},
        {describe(std::nullopt, std::nullopt, L"lib/x.so", std::nullopt), L"lib/x.so", L"x.so"},
        {binOnlySource, L"placeholder", L"placeholder"},
        {PaneContentDesc(), L"placeholder", L"placeholder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(c.desc.getPaneToolTip()), c.toolTip);
        EXPECT_EQ(std::wstring(c.desc.getPaneTitle()), c.title);
    }
    EXPECT_EQ(std::wstring(PaneContentDesc::getTitlePlaceHolder()), L"placeholder");
}
