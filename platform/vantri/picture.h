// A reference-counted picture: a bitmap and, for the waiting pictures, the animation it is the
// first frame of. Pane icons, in-place message items and menu items hold pictures through
// sptr_t; getCommonPicture hands out the pane helpers' common pictures. GUI thread only, like
// the wx bitmaps inside.
#pragma once

#include <string>

#include <wx/animate.h>
#include <wx/bitmap.h>

#include "olmix/ref_counter.h"
#include "olmix/sptr.h"

namespace vantri_1_4 {

class Picture : public olmix2::ref_counter_t<olmix2::object_interface_t> {
public:
    // The picture keeps its own copy of the bitmap (and animation): callers often pass the
    // address of a temporary. Null gives an empty picture.
    explicit Picture(const wxBitmap* bitmap);
    Picture(const wxBitmap* bitmap, const wxAnimation* animation);

    const wxBitmap& getBitmap() const noexcept { return m_bitmap; }
    bool isAnimated() const;
    // An empty animation unless isAnimated().
    const wxAnimation& getAnimation() const noexcept { return m_animation; }

protected:
    ~Picture() override;

private:
    wxBitmap m_bitmap;
    wxAnimation m_animation;
};

// The common picture of that name ("animation-wait-16x16", "animation-wait-24x24",
// "bitmap-inplace-warn-24x24", "bitmap-doi-11x11", "bitmap-doi-16x16",
// "bitmap-copy-to-clipboard"), read from the archive "vantri.dat" in the product folder. Never
// null: a name the archive lacks gives a picture with an empty bitmap.
olmix2::sptr_t<Picture> getCommonPicture(const std::wstring& name);

// Where getCommonPicture reads: "<product folder>/vantri.dat#zip:vantri.xrc".
std::wstring getCommonPictureArchivePath();

} // namespace vantri_1_4
