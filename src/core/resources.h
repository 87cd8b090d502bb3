// The module's pictures: bitmaps and animations by name from the resource archive "brisel.dat" in
// the product folder. Pane icons, the toolbar and the file search ask for them on the GUI thread;
// nothing is cached, every call opens the archive afresh.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/animate.h>
#include <wx/bitmap.h>

namespace tolbin {
class image_loader_t;
}

namespace brisel_2_9 {

// The archive in virtual-file-system form: "<product folder>/brisel.dat#zip:brisel.xrc", the path
// normalised.
std::wstring getResourceArchivePath();

// The picture of that name; an empty bitmap or animation when the archive cannot be read or holds
// no such picture.
wxBitmap loadBitmap(const std::wstring& name);
wxAnimation loadAnimation(const std::wstring& name);

// Test seam: makes the archive reader for a location. An empty function restores the standard
// reader; the previous function is returned.
using ImageLoaderFactory = std::function<std::unique_ptr<tolbin::image_loader_t>(const std::wstring& location)>;
ImageLoaderFactory setImageLoaderFactory(ImageLoaderFactory factory);

} // namespace brisel_2_9
