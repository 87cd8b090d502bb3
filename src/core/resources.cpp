/*
 * Opens the module's resource archive anew for each bitmap or animation it loads. A factory that
 * tests can swap in replaces the real loader, and a failed open yields an empty bitmap or
 * animation.
 */
#include "core/resources.h"

#include <mutex>

#include "stavro/stavro.h"
#include "tolbin/image_loader.h"

namespace brisel_2_9 {
namespace {

std::mutex g_factoryMutex;
ImageLoaderFactory g_factory;

std::unique_ptr<tolbin::image_loader_t> openArchive()
{
    const std::wstring location = getResourceArchivePath();
    ImageLoaderFactory factory;
    {
        std::lock_guard lock(g_factoryMutex);
        // The factory is copied under the lock and called outside it, so a slow factory never
        // blocks a setter, and a swap during a load does not touch the copy in use.
        factory = g_factory;
    }
    if (factory)
        return factory(location);
    // Without a factory, the real loader opens the archive at the product location.
    return std::make_unique<tolbin::image_loader_t>(location);
}

} // namespace

std::wstring getResourceArchivePath()
{
    return tolbin::archive_location(stavro::IProductLocations::get()->getProductDirectory(), L"brisel.dat",
                                    L"brisel.xrc");
}

wxBitmap loadBitmap(const std::wstring& name)
{
    const auto reader = openArchive();
    if (!reader || !reader->is_open())
        return wxBitmap();
    return reader->load_bitmap(name);
}

wxAnimation loadAnimation(const std::wstring& name)
{
    const auto reader = openArchive();
    if (!reader || !reader->is_open())
        return wxAnimation();
    return reader->load_animation(name);
}

ImageLoaderFactory setImageLoaderFactory(ImageLoaderFactory factory)
{
    std::lock_guard lock(g_factoryMutex);
    // The swap hands back the previous factory, so a test can restore it afterwards.
    std::swap(g_factory, factory);
    return factory;
}

} // namespace brisel_2_9
