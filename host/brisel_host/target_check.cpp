#include "target_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "host_options.h"
#include "quor/factory.h"
#include "quor/result_codes.h"
#include "quor/source_paths.h"
#include "quor/target.h"
#include "quor/target_objects.h"
#include "tarn/metric_query.h"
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
                    L"; no one path names the file in both";
            return {};
        }
    }
    return tail;
}

std::wstring lineCountText(std::uint64_t lines)
{
    return std::to_wstring(lines) + (lines == 1 ? L" line" : L" lines");
}

// A line as the result stores it: a signed number, which a damaged result may make negative.
std::wstring storedLineText(std::uint64_t line)
{
    return static_cast<std::int64_t>(line) < 0 ? std::to_wstring(static_cast<std::int64_t>(line))
                                               : std::to_wstring(line);
}

std::uint64_t countLines(std::string_view text)
{
    if (text.empty())
        return 0;
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + (text.back() == '\n' ? 0 : 1);
}

// The text as a result stores a file of these bytes: bytes that are no UTF-8 put as U+FFFD.
std::string asStored(const std::string& bytes)
{
    return SOVA_2_9::strings::is_valid_utf8(bytes) ? bytes : utf16_to_utf8(utf8_to_utf16(bytes));
}

// The bytes of a regular file, as the source view reads it; nullopt when it cannot be read.
std::optional<std::string> readFile(const std::wstring& path)
{
    std::error_code ec;
    const fs::path file(utf16_to_utf8(path));
    if (path.empty() || !fs::is_regular_file(file, ec))
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

// The lines of the file with samples of the target (of its function's code, else of the whole file).
std::vector<std::uint64_t> sampledLines(const tarn_1_18::Result& result, std::int64_t fileId,
                                        const olmix2::sptr_t<quor4_2::IFunctionInstance>& instance)
{
    tarn_1_18::MetricQuery query;
    query.groupBy = tarn_1_18::GB_LINE;
    tarn_1_18::FunctionInstance code;
    if (instance && result.getFunctionInstance(instance->getId(), code) == tarn_1_18::TN_OK)
        query.ranges = code.ranges;
    else
        query.sourceFileId = fileId;
    tarn_1_18::GroupedMetrics sums;
    std::vector<std::uint64_t> lines;
    if (result.queryMetrics(query, sums) != tarn_1_18::TN_OK)
        return lines;
    for (const tarn_1_18::MetricRow& row : sums.rows)
        if (row.group == fileId)
            lines.push_back(row.key);
    return lines;
}

// What of the target lies past the end of the shown file in one result, and what the shown file
// is to the text the result stores; parts already found (in the other result) are not repeated.
void checkResultLines(const tarn_1_18::Result& result, const std::wstring& callsitePath, const ShownSource& shown,
                      const std::optional<std::string>& onDisk, ShownLines& out)
{
    olmix2::sptr_t<quor4_2::ITarget> target;
    if (!quor4_2::isSuccess(quor4_2::createQUORPerfFactory()->createTarget(target, callsitePath.c_str(), nullptr, L"",
                                                                           nullptr, &result)) ||
        !target)
        return;
    olmix2::sptr_t<quor4_2::IFileEntry> file;
    if (!quor4_2::isSuccess(target->getSourceFile(file)) || !file)
        return;
    const std::uint64_t lines = shown.lineCount;
    const std::wstring end = L" past the end of " + shown.path + L", which has " + lineCountText(lines);
    std::vector<std::wstring> found;

    olmix2::sptr_t<quor4_2::ISourceLocation> location;
    std::uint64_t line = 0;
    if (quor4_2::isSuccess(target->getSourceLocation(location)) && location && location->getLine(line) && line > lines)
        found.push_back(L"line " + std::to_wstring(line) + L" lies" + end);

    olmix2::sptr_t<quor4_2::IFunctionInstance> instance;
    olmix2::sptr_t<quor4_2::IFunction> function;
    std::uint64_t size = 0;
    bool fromResult = false; // a line the result gives lies past the end
    if (quor4_2::isSuccess(target->getFunctionInstance(instance)) && instance &&
        quor4_2::isSuccess(instance->getFunction(function)) && function && function->getStartLocation() &&
        function->getStartLocation()->getLine(line) && line != 0) {
        const std::wstring name = function->getName() ? function->getName() : L"";
        const std::uint64_t last = function->getSourceSize(size) && size > 1 ? line + size - 1 : line;
        if (line > lines || static_cast<std::int64_t>(line) < 0) {
            found.push_back(L"the result " + result.getDirectory() + L" puts function \"" + name + L"\" at line " +
                            storedLineText(line) + L" of " + shown.path + L", which has " + lineCountText(lines));
            fromResult = true;
        } else if (last > lines) {
            found.push_back(L"line " + std::to_wstring(lines + 1) + L" of function \"" + name + L"\" (lines " +
                            std::to_wstring(line) + L"-" + std::to_wstring(last) + L") lies" + end);
            fromResult = true;
        }
    }

    std::vector<std::uint64_t> past;
    for (const std::uint64_t sampled : sampledLines(result, file->getId(), instance))
        if (sampled > lines)
            past.push_back(sampled);
    if (!past.empty()) {
        std::wstring listedLines;
        for (std::size_t i = 0; i < past.size() && i < kMostNamed; ++i)
            listedLines += (i ? L", " : L"") + std::to_wstring(past[i]);
        if (past.size() > kMostNamed)
            listedLines += L" and " + std::to_wstring(past.size() - kMostNamed) + L" more";
        found.push_back((past.size() == 1 ? L"line " + listedLines + L", which has samples, lies"
                                          : L"lines " + listedLines + L", which have samples, lie") +
                        end);
        fromResult = true;
    }

    // What the shown file is to the text the result stores: the same text, another version of
    // the file, or nothing to compare with. The result stores the text as its writer read it, a
    // byte that is no UTF-8 put as U+FFFD: the file is read the same way before they are compared.
    tarn_1_18::Array<char> stored;
    const bool hasStored = result.getSourceText(file->getId(), stored) == tarn_1_18::TN_OK;
    const std::string_view storedText(stored.data(), stored.size());
    const std::uint64_t storedLines = countLines(storedText);
    const bool changedSince = hasStored && onDisk && asStored(*onDisk) != storedText;
    const std::wstring changed = changedSince
                                     ? shown.path + L" changed since the result " + result.getDirectory() +
                                           L" was made (it stores the file with " + lineCountText(storedLines) + L")"
                                     : std::wstring();
    if (changedSince && out.changed.empty())
        out.changed = changed;
    std::wstring why;
    // A change explains lines past the end only where the result's own text has more lines.
    if (changedSince && storedLines > lines) {
        why = changed;
    } else if (fromResult && hasStored && stored.empty()) {
        why = L"the result stores the file empty, as it was when the result was made";
    } else if (fromResult && (!onDisk || hasStored)) {
        // The result's own text lacks those lines as well.
        why = L"the result is damaged or was made from another version of the file";
    }
    if (found.empty())
        return;
    std::wstring text;
    for (const std::wstring& part : found)
        text += (text.empty() ? L"" : L"; ") + part;
    if (!why.empty())
        text += L": " + why;
    if (std::find(out.pastTheEnd.begin(), out.pastTheEnd.end(), text) == out.pastTheEnd.end())
        out.pastTheEnd.push_back(text);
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
    return true;
}

ShownLines checkShownLines(const std::vector<std::unique_ptr<tarn_1_18::Result>>& results,
                           const std::wstring& callsitePath, const ShownSource& shown)
{
    ShownLines out;
    // The view reads the file on disk when it can, else the text the result stores.
    const std::optional<std::string> onDisk = readFile(shown.path);
    for (const auto& result : results)
        checkResultLines(*result, callsitePath, shown, onDisk, out);
    return out;
}

} // namespace brisel_host
