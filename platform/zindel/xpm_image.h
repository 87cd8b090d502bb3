// The kit's image: a picture held as a wxImage, which needs no display, so models that keep
// their icons (the data-of-interest marker, the target mark) stay headless. Painters draw it with
// DrawXPM; convert::fill_xpm_from_wximage fills one from a picture. A value: copies share pixels
// until one of them is filled again.
#pragma once

#include <memory>

class wxImage;

namespace zindel_61 {

class XPMImage {
public:
    XPMImage();
    XPMImage(const XPMImage& other);
    XPMImage& operator=(const XPMImage& other);
    ~XPMImage();

    bool IsOk() const;
    // 0 for an empty image.
    int GetWidth() const;
    int GetHeight() const;
    // An invalid image when empty.
    const wxImage& GetImage() const;
    void SetImage(const wxImage& image);
    void Clear();

private:
    std::unique_ptr<wxImage> m_image;
};

namespace convert {

// Fills the image from a wx image (an invalid one empties it); false when the source is invalid.
bool fill_xpm_from_wximage(XPMImage& target, const wxImage& source);

} // namespace convert

} // namespace zindel_61
