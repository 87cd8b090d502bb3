// The drawing vocabulary's values: the system palette, images and the current system.
#include <wx/image.h>

#include "zindel/sys_palette.h"
#include "zindel/system.h"
#include "zindel/xpm_image.h"

namespace zindel_61 {

// ---- SysPalette

namespace {

constexpr ulmo::_color noColour{0, 0, 0, 0, 1};

} // namespace

SysPalette::SysPalette()
{
    m_colours[SYS_NONE] = noColour;
    m_colours[SYS_WINDOW] = {255, 255, 255, 255, 0};
    m_colours[SYS_WINDOW_TEXT] = {0, 0, 0, 255, 0};
    m_colours[SYS_HIGHLIGHT] = {53, 132, 228, 255, 0};
    m_colours[SYS_HIGHLIGHT_TEXT] = {255, 255, 255, 255, 0};
    m_colours[SYS_BUTTON_FACE] = {246, 245, 244, 255, 0};
    m_colours[SYS_BUTTON_TEXT] = {46, 52, 54, 255, 0};
    m_colours[SYS_SHADOW] = {205, 199, 194, 255, 0};
}

ulmo::_color SysPalette::GetColour(int index) const
{
    return index > SYS_NONE && index < SYS_COUNT ? m_colours[index] : noColour;
}

void SysPalette::SetColour(int index, const ulmo::_color& colour)
{
    if (index > SYS_NONE && index < SYS_COUNT)
        m_colours[index] = colour;
}

SysPalette& GetSysPalette()
{
    static SysPalette palette;
    return palette;
}

// ---- XPMImage

XPMImage::XPMImage() = default;

XPMImage::XPMImage(const XPMImage& other) : m_image(other.m_image ? std::make_unique<wxImage>(*other.m_image) : nullptr)
{
}

XPMImage& XPMImage::operator=(const XPMImage& other)
{
    if (this != &other)
        m_image = other.m_image ? std::make_unique<wxImage>(*other.m_image) : nullptr;
    return *this;
}

XPMImage::~XPMImage() = default;

bool XPMImage::IsOk() const
{
    return m_image && m_image->IsOk();
}

int XPMImage::GetWidth() const
{
    return IsOk() ? m_image->GetWidth() : 0;
}

int XPMImage::GetHeight() const
{
    return IsOk() ? m_image->GetHeight() : 0;
}

const wxImage& XPMImage::GetImage() const
{
    static const wxImage empty;
    return m_image ? *m_image : empty;
}

void XPMImage::SetImage(const wxImage& image)
{
    // wx images share their pixels until written; a filled image is the caller's own from here.
    m_image = image.IsOk() ? std::make_unique<wxImage>(image.Copy()) : nullptr;
}

void XPMImage::Clear()
{
    m_image.reset();
}

bool convert::fill_xpm_from_wximage(XPMImage& target, const wxImage& source)
{
    target.SetImage(source);
    return source.IsOk();
}

// ---- the current system

namespace {

class HeadlessSystem final : public ISystem {
public:
    TextStyle GetDefaultTextStyle() const override { return {}; }
    ulmo::point<int> GetMousePosition() const override { return {}; }
};

HeadlessSystem& headless()
{
    static HeadlessSystem system;
    return system;
}

ISystem*& installed()
{
    static ISystem* system = nullptr;
    return system;
}

} // namespace

ISystem& GetCurrentSystem()
{
    ISystem* system = installed();
    return system ? *system : headless();
}

ISystem* SetCurrentSystem(ISystem* system)
{
    ISystem* before = installed();
    installed() = system;
    return before;
}

} // namespace zindel_61
