#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "support/test_files.h"
#include "vantri/picture.h"
#include "vantri/product_dir_guard.h"

using vantri_1_4::getCommonPicture;
using vantri_1_4::Picture;

namespace {

wxBitmap filled(const wxColour& colour)
{
    wxBitmap bitmap(8, 8, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

unsigned char redAt(const wxBitmap& bitmap)
{
    return bitmap.ConvertToImage().GetRed(3, 3);
}

} // namespace

TEST(CommonPictures, EveryNameLoadsWithItsSize)
{
    const std::pair<const wchar_t*, int> pictures[] = {
        {L"animation-wait-16x16", 16}, {L"animation-wait-24x24", 24}, {L"bitmap-inplace-warn-24x24", 24},
        {L"bitmap-doi-11x11", 11},     {L"bitmap-doi-16x16", 16},     {L"bitmap-copy-to-clipboard", 16}};
    for (const auto& [name, size] : pictures) {
        const olmix2::sptr_t<Picture> picture = getCommonPicture(name);
        ASSERT_TRUE(picture);
        ASSERT_TRUE(picture->getBitmap().IsOk()) << "missing picture " << wxString(name).utf8_str();
        EXPECT_EQ(picture->getBitmap().GetSize(), wxSize(size, size)) << wxString(name).utf8_str();
    }
}

TEST(CommonPictures, ComeFromTheArchiveBesideTheModules)
{
    EXPECT_EQ(vantri_1_4::getCommonPictureArchivePath(),
              brisel_test::builtProductDir().wstring() + L"/vantri.dat#zip:vantri.xrc");
}

TEST(CommonPictures, WaitingPicturesAnimate)
{
    for (const auto& [name, size] : {std::pair{L"animation-wait-16x16", 16}, std::pair{L"animation-wait-24x24", 24}}) {
        const olmix2::sptr_t<Picture> picture = getCommonPicture(name);
        ASSERT_TRUE(picture->isAnimated()) << wxString(name).utf8_str();
        EXPECT_EQ(picture->getAnimation().GetSize(), wxSize(size, size));
    }
    EXPECT_FALSE(getCommonPicture(L"bitmap-doi-16x16")->isAnimated());
}

TEST(CommonPictures, UnknownNameOrMissingArchiveGivesAnEmptyPicture)
{
    const olmix2::sptr_t<Picture> unknown = getCommonPicture(L"no-such-picture");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->getBitmap().IsOk());
    EXPECT_FALSE(unknown->isAnimated());

    brisel_test::TempDir empty;
    brisel_test::ProductDirGuard guard(empty.path());
    const olmix2::sptr_t<Picture> absent = getCommonPicture(L"bitmap-doi-16x16");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->getBitmap().IsOk());
}

TEST(PictureValue, KeepsItsOwnCopyOfTheBitmap)
{
    auto* source = new wxBitmap(filled(*wxRED));
    const olmix2::sptr_t<Picture> picture(new Picture(source));

    // Drawing into the caller's bitmap afterwards leaves the picture as it was...
    {
        wxMemoryDC dc(*source);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
    }
    EXPECT_EQ(redAt(*source), 0);
    // ...and so does destroying it.
    delete source;
    ASSERT_TRUE(picture->getBitmap().IsOk());
    EXPECT_EQ(redAt(picture->getBitmap()), 255);
}

TEST(PictureValue, NullGivesAnEmptyPicture)
{
    const olmix2::sptr_t<Picture> picture(new Picture(nullptr));
    EXPECT_FALSE(picture->getBitmap().IsOk());
    EXPECT_FALSE(picture->isAnimated());
    const olmix2::sptr_t<Picture> both(new Picture(nullptr, nullptr));
    EXPECT_FALSE(both->getBitmap().IsOk());
    EXPECT_FALSE(both->isAnimated());
}
