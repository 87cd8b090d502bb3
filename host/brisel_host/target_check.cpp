#include "target_check.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "host_options.h"
#include "quor/factory.h"
#include "quor/result_codes.h"
#include "quor/source_paths.h"
#include "quor/target.h"
#include "quor/target_objects.h"
#include "sova/strings.h"

namespace brisel_host {
namespace {

namespace fs = std::filesystem;
using SOVA_2_9::strings::utf16_to_utf8;
using SOVA_2_9::strings::utf8_to_utf16;
using tarn_1_18::SourceFile;

constexpr std::size_t kMostNamed = 5;
const std::wstring kSourceKind = L"source:";

// How many parts two paths end in alike.
std::size_t commonTail(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

std::wstring listed(const std::vector<const SourceFile*>& files)
{
    std::wstring text;
    for (std::size_t i = 0; i < files.size() && i < kMostNamed; ++i)
        text += (i ? L", " : L"") + files[i]->path;
    if (files.size() > kMostNamed)
        text += L" and " + std::to_wstring(files.size() - kMostNamed) + L" more";
    return text;
}

// The recorded path that a path names in one result: the path as recorded, its canonical form
// (a relative path is taken from the working folder), else the one recorded path that ends in the
// path's parts. Empty with a message when none or several do.
std::wstring matchRecordedPath(const tarn_1_18::Result& result, const std::wstring& path, std::wstring& error)
{
    if (result.findSourceFileByPath(path))
        return path;
    // Recorded paths may hold "." and ".." as the compiler was given them.
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::path(utf16_to_utf8(path)), ec);
    if (!ec)
        for (const SourceFile& file : result.getSourceFiles())
            if (fs::path(utf16_to_utf8(file.path)).lexically_normal() == canonical)
                return file.path;
    const std::vector<std::string> given = quor4_2::sourcePathTail(path);
    std::vector<const SourceFile*> named, closest;
    std::size_t closestTail = 1; // the file name at least
    for (const SourceFile& file : result.getSourceFiles()) {
        const std::size_t tail = commonTail(quor4_2::sourcePathTail(file.path), given);
        if (!given.empty() && tail == given.size())
            named.push_back(&file);
        if (tail > closestTail)
            closest.clear();
        if (tail >= closestTail) {
            closestTail = tail;
            closest.push_back(&file);
        }
    }
    if (named.size() == 1)
        return named.front()->path;
    const std::wstring head = L"the result " + result.getDirectory() + L" records ";
    if (named.size() > 1)
        error = head + L"several source files whose path ends in \"" + path + L"\": " + listed(named) +
                L"; give more of the path";
    else if (!closest.empty())
        error = head + L"no source file \"" + path + L"\"; the recorded files closest to it: " + listed(closest);
    else {
        std::vector<const SourceFile*> all;
        for (const SourceFile& file : result.getSourceFiles())
            all.push_back(&file);
        error = head + L"no source file \"" + path + L"\" nor one of that name; it records " +
                (all.empty() ? std::wstring(L"none") : listed(all));
    }
    return {};
}

// What names the matched file of every result alike: the recorded path where the results agree,
// else the parts that the recorded paths end in alike, which the target resolves in each result
// (two builds of one program in different folders). Empty with a message when those parts name
// more than one file in some result.
std::wstring sharedName(const std::vector<std::unique_ptr<tarn_1_18::Result>>& results,
                        const std::vector<std::wstring>& matched, std::wstring& error)
{
    if (std::all_of(matched.begin(), matched.end(), [&](const std::wstring& p) { return p == matched.front(); }))
        return matched.front();
    std::vector<std::string> shared = quor4_2::sourcePathTail(matched.front());
    for (const std::wstring& path : matched) {
        const std::vector<std::string> parts = quor4_2::sourcePathTail(path);
        shared.erase(shared.begin(), shared.end() - std::ptrdiff_t(commonTail(shared, parts)));
    }
    fs::path joined;
    for (const std::string& part : shared)
        joined /= part;
    const std::wstring tail = utf8_to_utf16(joined.string());
    for (const auto& result : results) {
        std::vector<const SourceFile*> named;
        for (const SourceFile& file : result->getSourceFiles())
            if (quor4_2::endsInTail(file.path, shared))
                named.push_back(&file);
        if (named.size() != 1) {
            error = L"the results record the file under different paths (" + matched.front() + L", " + matched.back() +
                    L"), and the result " + result->getDirectory() +
                    L" records several source files whose path ends in \"" + tail + L"\": " + listed(named) +
                    L"; give the same path to both";
            return {};
        }
    }
    return tail;
}

// The number of lines of the text a result stores for the file; 0 when it stores none.
std::uint64_t storedLineCount(const tarn_1_18::Result& result, std::int64_t fileId)
{
    tarn_1_18::Array<char> text;
    if (result.getSourceText(fileId, text) != tarn_1_18::TN_OK || text.empty())
        return 0;
    const auto breaks = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    return breaks + (text.back() == '\n' ? 0 : 1);
}

// Whether the lines the target stands for lie inside the text the result stores for its file: a
// line past the end would open the file at its top with nothing marked.
bool checkTargetLines(const tarn_1_18::Result& result, const std::wstring& callsitePath, std::wstring& error)
{
    olmix2::sptr_t<quor4_2::ITarget> target;
    if (!quor4_2::isSuccess(quor4_2::createQUORPerfFactory()->createTarget(target, callsitePath.c_str(), nullptr, L"",
                                                                           nullptr, &result)) ||
        !target)
        return true; // the target check that follows says why
    olmix2::sptr_t<quor4_2::IFileEntry> file;
    if (!quor4_2::isSuccess(target->getSourceFile(file)) || !file)
        return true;
    const std::uint64_t lines = storedLineCount(result, file->getId());
    if (lines == 0)
        return true; // the file is read from disk, whichever version is there
    const std::wstring path = file->getPath() ? file->getPath() : L"";
    const std::wstring length = std::to_wstring(lines) + (lines == 1 ? L" line" : L" lines");
    olmix2::sptr_t<quor4_2::ISourceLocation> location;
    std::uint64_t line = 0;
    if (quor4_2::isSuccess(target->getSourceLocation(location)) && location && location->getLine(line)) {
        if (line <= lines)
            return true;
        error = L"line " + std::to_wstring(line) + L" lies past the end of " + path + L", which has " + length +
                L" (as the result " + result.getDirectory() + L" stores it)";
        return false;
    }
    olmix2::sptr_t<quor4_2::IFunctionInstance> instance;
    olmix2::sptr_t<quor4_2::IFunction> function;
    if (!quor4_2::isSuccess(target->getFunctionInstance(instance)) || !instance ||
        !quor4_2::isSuccess(instance->getFunction(function)) || !function || !function->getStartLocation() ||
        !function->getStartLocation()->getLine(line) || (line >= 1 && line <= lines))
        return true;
    // Read from the file as a signed number, as the result stores it.
    const std::wstring start =
        static_cast<std::int64_t>(line) < 0 ? std::to_wstring(static_cast<std::int64_t>(line)) : std::to_wstring(line);
    error = L"the result " + result.getDirectory() + L" puts function \"" +
            (function->getName() ? function->getName() : L"") + L"\" at line " + start + L" of " + path +
            L", which has " + length + L": the result is damaged or was made from another version of the file";
    return false;
}

} // namespace

bool splitSourceTarget(const std::wstring& callsitePath, std::wstring& path, std::wstring& line)
{
    const std::size_t colon = callsitePath.rfind(L':');
    if (callsitePath.compare(0, kSourceKind.size(), kSourceKind) != 0 || colon == std::wstring::npos ||
        colon < kSourceKind.size())
        return false;
    path = callsitePath.substr(kSourceKind.size(), colon - kSourceKind.size());
    line = callsitePath.substr(colon + 1);
    return true;
}

bool settleTarget(const std::vector<std::unique_ptr<tarn_1_18::Result>>& results, std::wstring& callsitePath,
                  std::wstring& error)
{
    std::wstring why;
    if (!checkCallsitePath(callsitePath, why)) {
        error = L"the target \"" + callsitePath + L"\" cannot be used: " + why;
        return false;
    }
    if (std::wstring path, line; splitSourceTarget(callsitePath, path, line)) {
        // A file name or a path is matched against the recorded paths, so that one that names
        // several files is said rather than taken for the first of them.
        std::vector<std::wstring> matched;
        for (const auto& result : results) {
            matched.push_back(matchRecordedPath(*result, path, error));
            if (matched.back().empty())
                return false;
        }
        const std::wstring named = sharedName(results, matched, error);
        if (named.empty())
            return false;
        callsitePath = kSourceKind + named + L":" + line;
    }
    for (const auto& result : results)
        if (!checkTargetLines(*result, callsitePath, error))
            return false;
    return true;
}

} // namespace brisel_host
