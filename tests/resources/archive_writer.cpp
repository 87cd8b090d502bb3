#include "resources/archive_writer.h"

#include <stdexcept>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace brisel_test {

void writeZip(const std::filesystem::path& file, const std::map<std::string, std::string>& entries)
{
    wxFFileOutputStream out(wxString::FromUTF8(file.string()));
    wxZipOutputStream zip(out);
    for (const auto& [name, bytes] : entries) {
        zip.PutNextEntry(wxString::FromUTF8(name));
        zip.Write(bytes.data(), bytes.size());
    }
    if (!zip.Close() || !out.Close())
        throw std::runtime_error("cannot write " + file.string());
}

std::string pngBytes(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), red, green, blue);
    wxMemoryOutputStream out;
    if (!image.SaveFile(out, wxBITMAP_TYPE_PNG))
        throw std::runtime_error("cannot encode a PNG");
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

std::string xrcIndex(const std::map<std::string, std::string>& pictures)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<resource>\n";
    for (const auto& [name, file] : pictures) {
        const bool animation = file.size() > 4 && file.compare(file.size() - 4, 4, ".gif") == 0;
        xml += std::string("  <object class=\"") + (animation ? "wxAnimation" : "wxBitmap") + "\" name=\"" + name +
               "\">" + file + "</object>\n";
    }
    return xml + "</resource>\n";
}

} // namespace brisel_test
