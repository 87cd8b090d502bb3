#include <gtest/gtest.h>

#include <wx/image.h>

#include "resources/archive_writer.h"
#include "support/test_files.h"
#include "tolbin/image_loader.h"
#include "vantri/product_dir_guard.h"

using tolbin::image_loader_t;

namespace {

std::wstring location(const std::filesystem::path& archive, const std::string& index)
{
    return archive.wstring() + L"#zip:" + std::wstring(index.begin(), index.end());
}

} // namespace

TEST(ImageLoader, ReadsTheBuiltModuleArchive)
{
    const image_loader_t reader(location(brisel_test::builtProductDir() / "brisel.dat", "brisel.xrc"));
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.names().size(), 11u);
    const wxBitmap bitmap = reader.load_bitmap(L"hotspot-next");
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16));
    EXPECT_FALSE(reader.has_animation(L"hotspot-next"));
}

TEST(ImageLoader, UnreadableArchivesLeaveTheReaderWithoutArchive)
{
    brisel_test::TempDir dir;
    brisel_test::writeBytes(dir.file("garbage.dat"), "this is not a zip archive");
    brisel_test::writeZip(dir.file("noindex.dat"), {{"a.png", brisel_test::pngBytes(2, 2, 0, 0, 0)}});
    brisel_test::writeZip(dir.file("badindex.dat"), {{"index.xrc", "<html>not an index"}});
    brisel_test::writeZip(dir.file("otherroot.dat"), {{"index.xrc", "<?xml version=\"1.0\"?><html/>"}});
    std::filesystem::create_directory(dir.file("folder.dat"));

    const std::wstring cases[] = {
        location(dir.file("missing.dat"), "index.xrc"),
        location(dir.file("garbage.dat"), "index.xrc"),
        location(dir.file("noindex.dat"), "index.xrc"),
        location(dir.file("badindex.dat"), "index.xrc"),
        location(dir.file("otherroot.dat"), "index.xrc"),
        location(dir.file("folder.dat"), "index.xrc"),
        dir.file("noindex.dat").wstring(),            // no "#zip:" part
        dir.file("noindex.dat").wstring() + L"#zip:", // no index named
        L"",
    };
    for (const std::wstring& where : cases) {
        const image_loader_t reader(where);
        EXPECT_FALSE(reader.is_open()) << std::string(where.begin(), where.end());
        EXPECT_FALSE(reader.load_bitmap(L"a").IsOk());
        EXPECT_FALSE(reader.load_animation(L"a").IsOk());
        EXPECT_TRUE(reader.names().empty());
    }
}

TEST(ImageLoader, EntriesAreRelativeToTheIndexAndDamageStaysLocal)
{
    // A folder name with characters that mean something in a file-system location.
    brisel_test::TempDir dir;
    const std::filesystem::path folder = dir.file("100% #1 pictures");
    std::filesystem::create_directory(folder);
    brisel_test::writeZip(folder / "res.dat", {{"res/index.xrc", brisel_test::xrcIndex({{"red", "img/red.png"},
                                                                                        {"broken", "img/broken.png"},
                                                                                        {"absent", "img/absent.png"},
                                                                                        {"hash", "img/x#y.png"}})},
                                               {"res/img/red.png", brisel_test::pngBytes(5, 3, 255, 0, 0)},
                                               {"res/img/broken.png", "\x89PNG truncated"},
                                               {"res/img/x#y.png", brisel_test::pngBytes(1, 1, 0, 0, 0)}});

    const image_loader_t reader(location(folder / "res.dat", "res/index.xrc"));
    ASSERT_TRUE(reader.is_open());
    const wxBitmap red = reader.load_bitmap(L"red");
    ASSERT_TRUE(red.IsOk());
    EXPECT_EQ(red.GetSize(), wxSize(5, 3));
    const wxImage pixels = red.ConvertToImage();
    EXPECT_EQ(pixels.GetRed(4, 2), 255);
    EXPECT_EQ(pixels.GetGreen(4, 2), 0);

    EXPECT_FALSE(reader.load_bitmap(L"broken").IsOk()); // a damaged picture
    EXPECT_FALSE(reader.load_bitmap(L"absent").IsOk()); // listed but not in the archive
    EXPECT_FALSE(reader.load_bitmap(L"unlisted").IsOk());
    EXPECT_FALSE(reader.has_animation(L"red"));
    // An entry whose name would break the location syntax is not listed at all.
    const std::vector<std::wstring> names = reader.names();
    EXPECT_EQ(names, (std::vector<std::wstring>{L"absent", L"broken", L"red"}));
}

TEST(ImageLoader, ARewrittenArchiveIsReadAfresh)
{
    // Readers of one archive share what was read from it; an archive written again in its place
    // (another size, another time) is not answered from what the old one held.
    brisel_test::TempDir dir;
    const std::filesystem::path archive = dir.file("res.dat");
    brisel_test::writeZip(archive, {{"index.xrc", brisel_test::xrcIndex({{"pic", "pic.png"}})},
                                    {"pic.png", brisel_test::pngBytes(4, 4, 255, 0, 0)}});
    for (int round = 0; round < 2; ++round) {
        const image_loader_t reader(location(archive, "index.xrc"));
        ASSERT_TRUE(reader.is_open());
        EXPECT_EQ(reader.load_bitmap(L"pic").GetSize(), wxSize(4, 4));
    }
    brisel_test::writeZip(archive, {{"index.xrc", brisel_test::xrcIndex({{"pic", "new.png"}, {"more", "more.png"}})},
                                    {"new.png", brisel_test::pngBytes(7, 2, 0, 255, 0)},
                                    {"more.png", brisel_test::pngBytes(1, 1, 0, 0, 255)}});
    const image_loader_t reader(location(archive, "index.xrc"));
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.names(), (std::vector<std::wstring>{L"more", L"pic"}));
    const wxBitmap pic = reader.load_bitmap(L"pic");
    EXPECT_EQ(pic.GetSize(), wxSize(7, 2));
    EXPECT_EQ(pic.ConvertToImage().GetGreen(0, 0), 255);

    std::filesystem::remove(archive);
    EXPECT_FALSE(image_loader_t(location(archive, "index.xrc")).is_open());
}
