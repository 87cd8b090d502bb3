// Reads pictures by name from a resource archive: a zip file whose index file (XRC) maps picture
// names to the image files beside it. The module's resource services and the pane helpers' common
// pictures open one reader per request; the entries' bytes are shared between readers of the same
// archive. GUI thread only (wx file systems and bitmaps).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/animate.h>
#include <wx/bitmap.h>

namespace tolbin {

class image_loader_t {
public:
    // The location names the archive and its index in virtual-file-system form:
    // "<archive path>#zip:<index file>". A location that does not have this form, an archive that
    // cannot be read and an index that cannot be parsed all leave the reader without an archive.
    explicit image_loader_t(const std::wstring& location);
    virtual ~image_loader_t();
    image_loader_t(const image_loader_t&) = delete;
    image_loader_t& operator=(const image_loader_t&) = delete;

    // Whether the archive and its index were read.
    bool is_open() const noexcept { return m_open; }

    // The picture of that name as a bitmap (the first frame of an animation); an empty bitmap when
    // the archive has no such picture or it cannot be decoded.
    virtual wxBitmap load_bitmap(const std::wstring& name) const;
    // The animation of that name; an empty animation when there is none or it cannot be decoded.
    virtual wxAnimation load_animation(const std::wstring& name) const;

    // The picture names the index lists, in name order.
    std::vector<std::wstring> names() const;
    // Whether the index lists the name as an animation (rather than a still bitmap).
    bool has_animation(const std::wstring& name) const;

private:
    // The bytes of the entry that the index gives for the name; false when there is none.
    bool readPicture(const std::wstring& name, std::string& bytes) const;

    wxString m_archiveUrl;
    // The archive's path, size and modification time when the reader opened it: entries already
    // read from the same state of the archive come from a cache shared by all readers.
    std::string m_archiveStamp;
    // The index's folder inside the archive ("" or "folder/"); entries are relative to it.
    wxString m_indexFolder;
    struct entry_t {
        wxString file;
        bool animation = false;
    };
    std::map<std::wstring, entry_t> m_entries;
    bool m_open = false;
};

// The location of an archive in a folder, as image_loader_t takes it: the folder joined with the
// archive's file name, the path normalised ("." and ".." resolved, one separator between parts),
// then "#zip:" and the index file.
std::wstring archive_location(const std::wstring& folder, const std::wstring& archive, const std::wstring& index);

} // namespace tolbin
