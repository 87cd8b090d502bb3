#include <gtest/gtest.h>

#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>

#include "core/resources.h"
#include "resources/archive_writer.h"
#include "support/test_files.h"
#include "tolbin/image_loader.h"
#include "vantri/product_dir_guard.h"

using brisel_2_9::getResourceArchivePath;
using brisel_2_9::loadAnimation;
using brisel_2_9::loadBitmap;

namespace {

// Records what the module asks of the archive reader.
struct ReaderLog {
    std::vector<std::wstring> locations;
    std::vector<std::wstring> requests;
};

class SpyReader : public tolbin::image_loader_t {
public:
    SpyReader(const std::wstring& location, ReaderLog& log) : image_loader_t(location), m_log(log)
    {
        m_log.locations.push_back(location);
    }
    wxBitmap load_bitmap(const std::wstring& name) const override
    {
        m_log.requests.push_back(name);
        return image_loader_t::load_bitmap(name);
    }
    wxAnimation load_animation(const std::wstring& name) const override
    {
        m_log.requests.push_back(name);
        return image_loader_t::load_animation(name);
    }

private:
    ReaderLog& m_log;
};

class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        brisel_2_9::setImageLoaderFactory(
            [this](const std::wstring& location) { return std::make_unique<SpyReader>(location, m_log); });
    }
    void TearDown() override { brisel_2_9::setImageLoaderFactory(nullptr); }

    ReaderLog m_log;
};

} // namespace

TEST(ResourceArchivePath, JoinsTheNormalisedProductFolderWithTheArchive)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"/opt/brisel", L"/opt/brisel/brisel.dat#zip:brisel.xrc"},
        {L"/opt/brisel/", L"/opt/brisel/brisel.dat#zip:brisel.xrc"},
        {L"/opt//brisel///", L"/opt/brisel/brisel.dat#zip:brisel.xrc"},
        {L"/opt/./brisel/lib/..", L"/opt/brisel/brisel.dat#zip:brisel.xrc"},
        {L"/opt/br\u00efsel", L"/opt/br\u00efsel/brisel.dat#zip:brisel.xrc"},
    };
    for (const auto& [product, expected] : cases) {
        brisel_test::ProductDirGuard guard(product);
        EXPECT_EQ(getResourceArchivePath(), expected);
    }
}

TEST(ResourceArchivePath, PointsIntoTheBuildsProductFolder)
{
    const std::wstring product = brisel_test::builtProductDir().wstring();
    const std::wstring path = getResourceArchivePath();
    EXPECT_EQ(path, product + L"/brisel.dat#zip:brisel.xrc");
    EXPECT_EQ(path.find(L"//"), std::wstring::npos);
}

TEST_F(Resources, EveryModulePictureLoadsFromTheBuiltArchive)
{
    const wchar_t* names[] = {L"pane-source",  L"pane-assembly", L"pane-error",       L"hotspot-largest",
                              L"hotspot-prev", L"hotspot-next",  L"hotspot-smallest", L"open-source-editor",
                              L"mark-target",  L"mark-error",    L"mark-warning"};
    for (const wchar_t* name : names) {
        const wxBitmap bitmap = loadBitmap(name);
        ASSERT_TRUE(bitmap.IsOk()) << "missing picture " << wxString(name).utf8_str();
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << wxString(name).utf8_str();
        EXPECT_TRUE(bitmap.HasAlpha()) << wxString(name).utf8_str();
    }
    // A new reader for every request, asked once for the name.
    EXPECT_EQ(m_log.locations.size(), std::size(names));
    EXPECT_EQ(m_log.requests, std::vector<std::wstring>(std::begin(names), std::end(names)));
}

TEST_F(Resources, NameMissingFromTheArchiveGivesAnEmptyPicture)
{
    EXPECT_FALSE(loadBitmap(L"no-such-picture").IsOk());
    EXPECT_FALSE(loadAnimation(L"no-such-picture").IsOk());
    EXPECT_EQ(m_log.requests.size(), 2u);
}

TEST_F(Resources, UnreadableArchiveGivesEmptyPicturesWithoutAskingForTheName)
{
    brisel_test::TempDir missing;
    brisel_test::TempDir damaged;
    brisel_test::writeBytes(damaged.file("brisel.dat"), "PK\x03\x04 but not really a zip archive");
    for (const brisel_test::TempDir* product : {&missing, &damaged}) {
        brisel_test::ProductDirGuard guard(product->path());
        EXPECT_FALSE(loadBitmap(L"pane-source").IsOk());
        EXPECT_FALSE(loadAnimation(L"pane-source").IsOk());
    }
    EXPECT_EQ(m_log.locations.size(), 4u);
    EXPECT_TRUE(m_log.requests.empty());
}

TEST_F(Resources, AnimationsLoadByName)
{
    brisel_test::TempDir product;
    const std::string gif = brisel_test::readBytes(std::filesystem::path(BRISEL_SOURCE_DIR) /
                                                   "platform/vantri/resources/animation-wait-24x24.gif");
    ASSERT_FALSE(gif.empty());
    brisel_test::writeZip(product.file("brisel.dat"),
                          {{"brisel.xrc", brisel_test::xrcIndex({{"spinner", "spinner.gif"}})}, {"spinner.gif", gif}});
    brisel_test::ProductDirGuard guard(product.path());

    const wxAnimation animation = loadAnimation(L"spinner");
    ASSERT_TRUE(animation.IsOk());
    EXPECT_EQ(animation.GetSize(), wxSize(24, 24));
    EXPECT_EQ(loadBitmap(L"spinner").GetSize(), wxSize(24, 24)); // its first frame as a still picture

    // The spinner turns: eight frames, each decodable and each different from the one before.
    wxMemoryInputStream stream(gif.data(), gif.size());
    ASSERT_EQ(wxImage::GetImageCount(stream, wxBITMAP_TYPE_GIF), 8);
    wxImage previous;
    for (int frame = 0; frame < 8; ++frame) {
        stream.SeekI(0);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(stream, wxBITMAP_TYPE_GIF, frame)) << frame;
        ASSERT_TRUE(image.HasMask() || image.HasAlpha()) << "frame " << frame << " has no transparency";
        if (previous.IsOk()) {
            EXPECT_NE(std::string(reinterpret_cast<const char*>(image.GetData()), 24 * 24 * 3),
                      std::string(reinterpret_cast<const char*>(previous.GetData()), 24 * 24 * 3))
                << frame;
        }
        previous = image;
    }
}
