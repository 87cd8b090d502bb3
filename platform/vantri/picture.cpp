#include "vantri/picture.h"

#include "stavro/stavro.h"
#include "tolbin/image_loader.h"

namespace vantri_1_4 {

// wx bitmaps share their pixels by reference count and copy them before a change (a memory DC
// unshares the bitmap it draws into), so a wx copy is an independent picture.
Picture::Picture(const wxBitmap* bitmap) : m_bitmap(bitmap ? *bitmap : wxBitmap()) {}

Picture::Picture(const wxBitmap* bitmap, const wxAnimation* animation)
    : m_bitmap(bitmap ? *bitmap : wxBitmap()), m_animation(animation ? *animation : wxAnimation())
{
}

Picture::~Picture() = default;

bool Picture::isAnimated() const
{
    return m_animation.IsOk();
}

std::wstring getCommonPictureArchivePath()
{
    return tolbin::archive_location(stavro::IProductLocations::get()->getProductDirectory(), L"vantri.dat",
                                    L"vantri.xrc");
}

olmix2::sptr_t<Picture> getCommonPicture(const std::wstring& name)
{
    const tolbin::image_loader_t reader(getCommonPictureArchivePath());
    const wxBitmap bitmap = reader.load_bitmap(name);
    if (reader.has_animation(name)) {
        const wxAnimation animation = reader.load_animation(name);
        return olmix2::sptr_t<Picture>(new Picture(&bitmap, &animation));
    }
    return olmix2::sptr_t<Picture>(new Picture(&bitmap));
}

} // namespace vantri_1_4
