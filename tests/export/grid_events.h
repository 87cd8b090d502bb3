// A small grid and the event sequence the grid export sends for it, so the writers can be checked
// document by document without a grid model; the saved bytes; the catalog the HTML title comes from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "export/writer.h"
#include "stavro/stavro.h"
#include "support/test_files.h"

namespace brisel_test {

struct SmallGrid {
    std::wstring line1;
    std::wstring line2;
    std::vector<std::wstring> captions;
    std::vector<std::vector<std::wstring>> rows;
};

// Empty title, the two header lines and an always empty third one, the header row, then the rows.
inline void writeGrid(brisel_2_9::Writer& writer, const SmallGrid& grid)
{
    writer.beginDocument(L"");
    writer.textLine(grid.line1);
    writer.textLine(grid.line2);
    writer.textLine(L"");
    writer.beginHeader();
    for (const std::wstring& caption : grid.captions)
        writer.headerCell(caption);
    writer.endHeader();
    writer.beginBody();
    for (const auto& row : grid.rows) {
        writer.beginRow();
        for (const std::wstring& text : row)
            writer.cell(text);
        writer.endRow();
    }
    writer.endBody();
    writer.endDocument();
}

// What the export command stores: the writer's text through the module's text-file saving.
inline std::string savedBytes(brisel_2_9::Writer& writer)
{
    TempDir dir;
    const std::wstring file = dir.wfile("export.out");
    std::wstring failure;
    const auto before = brisel_2_9::setSaveErrorReporter([&failure](const std::wstring& text) { failure = text; });
    const bool saved = brisel_2_9::saveTextFile(file.c_str(), writer.stream());
    brisel_2_9::setSaveErrorReporter(before);
    return saved ? readBytes(dir.file("export.out")) : "<not saved>";
}

// Makes product the product folder, holding the module catalog text (or no catalog for null). A
// catalog is loaded once per product folder, so each text needs a folder of its own.
inline void useCatalog(const TempDir& product, const char* text)
{
    std::filesystem::create_directories(product.file("catalogs"));
    if (text)
        writeBytes(product.file("catalogs") / "brisel.cat", text);
    stavro::setProductDirectory(product.path().wstring());
}

} // namespace brisel_test
