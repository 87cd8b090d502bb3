/*
 * Splits paths into their file name, their directory and the chain of containing directories,
 * using the file library only where the disk must be asked.
 */
#include "core/path_utils.h"

#include "peka/filename.h"

namespace brisel_2_9 {

using PEKA_3_1::Filename;
using PEKA_3_1::String;
using PEKA_3_1::StringList;

std::wstring getFileName(const std::wstring& path)
{
    // "C:\dir/f.txt" gives "f.txt", "name" gives "name", and "dir/" gives empty text.
    const auto pos = path.find_last_of(L"/\\");
    return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

std::wstring getDirectory(const std::wstring& path)
{
    const Filename name(String(path.c_str()), 0, false);
    if (PEKA_3_1::isDirectory(name))
        return path;
    const Filename parent(name.path(), 0, false);
    if (PEKA_3_1::isDirectory(parent))
        return parent.wcharPtr();
    return std::wstring();
}

void getDirectoryChain(const std::wstring& path, std::vector<std::wstring>& chain)
{
    const Filename canonical = Filename(String(path.c_str()), 0, false).canonical();
    StringList dirs = canonical.directories();
    // Each pass joins the drive with every remaining directory part and then drops the last part,
    // so the chain goes from deepest to shallowest; a path with no directory part appends nothing.
    while (!dirs.isEmpty()) {
        std::wstring dir = canonical.drive().str();
        dirs.reset();
        while (const String* part = dirs.next())
            dir += part->str();
        chain.push_back(std::move(dir));
        dirs.removeTail();
    }
}

} // namespace brisel_2_9
