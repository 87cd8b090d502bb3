#include "tolbin/image_loader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "sova/strings.h"

namespace tolbin {
namespace {

const std::wstring zipMarker = L"#zip:";
// No picture or index comes near this; a larger entry is damage, not data.
constexpr std::size_t maxEntryBytes = 16 * 1024 * 1024;

// A host need not have set up wx's zip file system or the PNG and GIF decoders; the reader does
// it on first use instead of failing.
void ensureHandlers()
{
    if (!wxFileSystem::HasHandlerForPath(wxS("probe.zip#zip:probe")))
        wxFileSystem::AddHandler(new wxZipFSHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
}

bool readAll(const wxString& location, std::string& bytes)
{
    wxFileSystem fs;
    std::unique_ptr<wxFSFile> file(fs.OpenFile(location, wxFS_READ));
    if (!file || !file->GetStream())
        return false;
    wxInputStream& in = *file->GetStream();
    bytes.clear();
    char buffer[8192];
    for (;;) {
        in.Read(buffer, sizeof buffer);
        const std::size_t got = in.LastRead();
        if (got == 0)
            break;
        bytes.append(buffer, got);
        if (bytes.size() > maxEntryBytes)
            return false;
    }
    return in.GetLastError() == wxSTREAM_NO_ERROR || in.GetLastError() == wxSTREAM_EOF;
}

// Entries read before, by archive and location. Every picture request opens a reader of its own,
// and each read through the zip file system opens the archive and walks its directory again: a
// pane's tools and marks would pay that a dozen times over on every load. An archive is known by
// its path, size and modification time, so a rewritten archive is read afresh; the cache is
// emptied when it grows past a few archives' worth.
class EntryCache {
public:
    bool find(const std::string& key, std::string& bytes)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return false;
        bytes = it->second;
        return true;
    }
    void keep(const std::string& key, const std::string& bytes)
    {
        if (bytes.size() > maxBytes)
            return;
        std::lock_guard lock(m_mutex);
        if (m_entries.size() >= maxEntries || m_bytes + bytes.size() > maxBytes) {
            m_entries.clear();
            m_bytes = 0;
        }
        if (m_entries.emplace(key, bytes).second)
            m_bytes += bytes.size();
    }

private:
    static constexpr std::size_t maxEntries = 256;
    static constexpr std::size_t maxBytes = 8 * 1024 * 1024;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_entries;
    std::size_t m_bytes = 0;
};

EntryCache& entryCache()
{
    static EntryCache cache;
    return cache;
}

// What tells one state of the archive file from another; empty when it cannot be read.
std::string archiveStamp(const wxFileName& archive)
{
    std::error_code error;
    const std::filesystem::path path(archive.GetFullPath().utf8_string());
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::string();
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error)
        return std::string();
    return path.native() + '\n' + std::to_string(size) + '\n' + std::to_string(modified.time_since_epoch().count()) +
           '\n';
}

// readAll through the cache; without a stamp, straight from the archive.
bool readCached(const std::string& stamp, const wxString& location, std::string& bytes)
{
    if (stamp.empty())
        return readAll(location, bytes);
    const std::string key = stamp + location.utf8_string();
    if (entryCache().find(key, bytes))
        return true;
    if (!readAll(location, bytes))
        return false;
    entryCache().keep(key, bytes);
    return true;
}

} // namespace

image_loader_t::image_loader_t(const std::wstring& location)
{
    // A damaged archive makes wx log errors, which a GUI host would show as message boxes; the
    // caller learns of the failure from is_open() instead.
    wxLogNull quiet;
    const auto marker = location.rfind(zipMarker);
    if (marker == std::wstring::npos || marker == 0 || marker + zipMarker.size() == location.size())
        return;
    wxFileName archive(wxString(location.substr(0, marker)));
    const wxString index(location.substr(marker + zipMarker.size()));
    archive.MakeAbsolute();
    if (!archive.FileExists() || !archive.IsFileReadable())
        return;

    ensureHandlers();
    // As a file URL the archive path may hold characters ('#', '%', spaces) that would otherwise
    // break the location syntax.
    m_archiveUrl = wxFileSystem::FileNameToURL(archive);
    const int slash = index.Find(wxS('/'), true);
    m_indexFolder = slash == wxNOT_FOUND ? wxString() : index.Left(slash + 1);

    m_archiveStamp = archiveStamp(archive);
    std::string xml;
    if (!readCached(m_archiveStamp, m_archiveUrl + wxS("#zip:") + index, xml))
        return;
    wxMemoryInputStream xmlStream(xml.data(), xml.size());
    wxXmlDocument doc;
    if (!doc.Load(xmlStream) || !doc.GetRoot() || doc.GetRoot()->GetName() != wxS("resource"))
        return;
    for (const wxXmlNode* node = doc.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != wxS("object"))
            continue;
        const wxString kind = node->GetAttribute(wxS("class"));
        const wxString name = node->GetAttribute(wxS("name"));
        wxString file = node->GetNodeContent();
        file.Trim().Trim(false);
        // A '#' would end the entry's location early and name another file system.
        if ((kind != wxS("wxBitmap") && kind != wxS("wxAnimation")) || name.empty() || file.empty() ||
            file.Find(wxS('#')) != wxNOT_FOUND)
            continue;
        m_entries[name.ToStdWstring()] = entry_t{file, kind == wxS("wxAnimation")};
    }
    m_open = true;
}

image_loader_t::~image_loader_t() = default;

bool image_loader_t::readPicture(const std::wstring& name, std::string& bytes) const
{
    if (!m_open)
        return false;
    const auto it = m_entries.find(name);
    if (it == m_entries.end())
        return false;
    return readCached(m_archiveStamp, m_archiveUrl + wxS("#zip:") + m_indexFolder + it->second.file, bytes);
}

wxBitmap image_loader_t::load_bitmap(const std::wstring& name) const
{
    wxLogNull quiet;
    std::string bytes;
    if (!readPicture(name, bytes))
        return wxBitmap();
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY))
        return wxBitmap();
    return wxBitmap(image);
}

wxAnimation image_loader_t::load_animation(const std::wstring& name) const
{
    wxLogNull quiet;
    std::string bytes;
    if (!readPicture(name, bytes))
        return wxAnimation();
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxAnimation animation;
    if (!animation.Load(stream, wxANIMATION_TYPE_ANY) || !animation.IsOk())
        return wxAnimation();
    return animation;
}

std::vector<std::wstring> image_loader_t::names() const
{
    std::vector<std::wstring> out;
    out.reserve(m_entries.size());
    for (const auto& [name, entry] : m_entries)
        out.push_back(name);
    return out;
}

bool image_loader_t::has_animation(const std::wstring& name) const
{
    const auto it = m_entries.find(name);
    return it != m_entries.end() && it->second.animation;
}

std::wstring archive_location(const std::wstring& folder, const std::wstring& archive, const std::wstring& index)
{
    namespace str = SOVA_2_9::strings;
    // Through UTF-8: the wide constructor of std::filesystem::path would depend on the locale.
    const std::filesystem::path path =
        (std::filesystem::path(str::utf16_to_utf8(folder)) / str::utf16_to_utf8(archive)).lexically_normal();
    return str::utf8_to_utf16(path.native()) + zipMarker + index;
}

} // namespace tolbin
