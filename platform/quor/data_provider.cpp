// The data provider of one target and its two granularity views.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>

#include <oneapi/tbb/parallel_for.h>

#include "olmix/type_registry.h"
#include "quor/factory.h"
#include "quor/query.h"
#include "quor/result_codes.h"
#include "quor/table.h"
#include "quor/targets_impl.h"
#include "sova/strings.h"
#include "trovel/file_finder.h"
#include "tarn/result.h"

namespace quor4_2 {

using namespace tarn_1_18;
using detail::Table;

namespace {

// A source file larger than this is not a source file anyone wants in a grid; refusing it keeps a
// stray path in a result from pulling a huge file into memory.
constexpr std::uintmax_t kMaxSourceBytes = 64u << 20;
constexpr std::uint64_t kNoJump = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kPollEvery = 4096;

// Reads a regular file for reading only, its bytes as they are; false when it is missing, not a
// regular file, too big or unreadable.
bool readTextFile(const std::wstring& path, tarn_1_18::Array<char>& bytes)
{
    if (path.empty())
        return false;
    std::error_code error;
    const std::filesystem::path file(SOVA_2_9::strings::utf16_to_utf8(path));
    if (!std::filesystem::is_regular_file(file, error) || error)
        return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxSourceBytes)
        return false;
    std::ifstream in(file, std::ios::binary | std::ios::in);
    if (!in)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return in.gcount() == static_cast<std::streamsize>(bytes.size());
}

// Calls line(text) for each line of the text, in order. Lines end at "\n" (a "\r" before it goes
// too); a last line without a line end still counts, and an empty text has no line. Answers false
// as soon as line does.
template <class Line> bool forEachLine(std::string_view text, Line&& line)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start && text[end - 1] == '\r')
            --end;
        if (!line(text.substr(start, end - start)))
            return false;
        start = next;
    }
    return true;
}

// A path that names a file without the working directory's help. Only those are read: a bare name
// from a result would show whatever file of that name the process happens to sit beside.
bool isAbsolute(const std::wstring& path)
{
    return !path.empty() && path.front() == L'/';
}

bool isRegularFile(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(SOVA_2_9::strings::utf16_to_utf8(path), error) && !error;
}

bool cancelled(const olmix2::sptr_t<IProgress>& progress)
{
    return progress && progress->isCanceled();
}

olmix2::sptr_t<IProgress> progressOf(const olmix2::variant_bag_t& bag)
{
    olmix2::notype_ptr_t typed;
    if (!bag.get(kProgressProperty, typed))
        return nullptr;
    return olmix2::sptr_t<IProgress>(typed.as<IProgress>(olmix2::find_type(kProgressTypeName)));
}

class ViewBase : public olmix2::ref_counter_t<IGranularityView> {
public:
    int init(const olmix2::variant_bag_t& properties) override
    {
        if (m_records)
            return QR_OK;
        auto table = std::make_shared<Table>();
        const int code = build(*table, progressOf(properties));
        if (code != QR_OK)
            return code;
        m_records = detail::makeRecordSet(std::move(table));
        return QR_OK;
    }

    int getRecordSet(olmix2::sptr_t<IRecordSet>& out) override
    {
        const int code = init(olmix2::variant_bag_t());
        out = code == QR_OK ? m_records : nullptr;
        return code;
    }

protected:
    virtual int build(Table& table, const olmix2::sptr_t<IProgress>& progress) const = 0;

private:
    olmix2::sptr_t<IRecordSet> m_records;
};

// The view's records are read straight into typed columns when the view is made: a few bytes per
// instruction, text kept as the UTF-8 the result stores, so a function of a million instructions
// costs tens of megabytes, not a record and two strings each.
class InstructionView : public ViewBase {
public:
    explicit InstructionView(std::shared_ptr<Table> table) : m_table(std::move(table)) {}

protected:
    int build(Table& table, const olmix2::sptr_t<IProgress>& progress) const override
    {
        if (cancelled(progress))
            return QR_CANCELLED;
        table = std::move(*m_table);
        return QR_OK;
    }

private:
    std::shared_ptr<Table> m_table;
};

class SourceView : public ViewBase {
public:
    // The text as UTF-8 bytes, from the file or the result, which need not be valid.
    explicit SourceView(tarn_1_18::Array<char> utf8) : m_utf8(std::move(utf8)) {}

protected:
    int build(Table& table, const olmix2::sptr_t<IProgress>& progress) const override
    {
        if (cancelled(progress))
            return QR_CANCELLED;
        const std::string_view text(m_utf8.data(), m_utf8.size());
        std::size_t lines = std::size_t(std::count(text.begin(), text.end(), '\n'));
        if (!text.empty() && text.back() != '\n')
            ++lines;
        table.columns = {{L"line", FT_INTEGER}, {L"text", FT_TEXT}};
        detail::Column& numbers = table.columns[0];
        detail::Column& texts = table.columns[1];
        numbers.storage = detail::ST_INTEGERS;
        texts.storage = detail::ST_TEXT;
        numbers.integers.reserve(lines);
        texts.textEnds.reserve(lines);
        texts.utf8.reserve(text.size());
        std::size_t count = 0;
        const bool whole = forEachLine(text, [&](std::string_view line) {
            if (count % kPollEvery == 0 && cancelled(progress))
                return false;
            numbers.integers.push_back(std::uint64_t(++count));
            // A line that is valid UTF-8 is kept as it is; any other goes through the conversion,
            // which puts U+FFFD for each byte it cannot read. A NUL byte gets U+FFFD too: the cells
            // read their text up to the first NUL, which would hide the rest of the line.
            if (SOVA_2_9::strings::is_valid_utf8(line) && line.find('\0') == std::string_view::npos) {
                texts.appendText(line);
            } else {
                std::wstring wide = SOVA_2_9::strings::utf8_to_utf16(line);
                std::replace(wide.begin(), wide.end(), L'\0', L'\uFFFD');
                texts.appendText(SOVA_2_9::strings::utf16_to_utf8(wide));
            }
            return true;
        });
        if (!whole)
            return QR_CANCELLED;
        table.recordCount = count;
        return QR_OK;
    }

private:
    tarn_1_18::Array<char> m_utf8;
};

class DataProvider : public olmix2::ref_counter_t<IDataProvider> {
public:
    DataProvider(olmix2::sptr_t<detail::TargetImpl> target, olmix2::sptr_t<detail::TargetImpl> pairedTarget,
                 const olmix2::variant_bag_t& properties)
        : m_target(std::move(target)), m_pairedTarget(std::move(pairedTarget)),
          m_clientName(properties.getText(kClientNameProperty)),
          m_callerSourceFile(properties.getText(kSourceFileProperty))
    {
        const detail::TargetInfo& info = m_target->info();
        // The file finder is asked when the source view is asked for: it may ask the user, and
        // that belongs to loading the source view, not to making a provider. Until then the
        // source file is the first candidate already on disk.
        std::wstring sourceFile;
        if (info.sourceFile) {
            sourceFile = firstRegularFile(sourceCandidates());
            if (sourceFile.empty())
                sourceFile = info.sourceFile->path;
        }
        m_properties.put(kBinaryFileProperty, info.module ? info.module->path : std::wstring());
        m_properties.put(kSourceFileProperty, sourceFile);
        m_properties.put(kResultDirProperty, properties.getText(kResultDirProperty));
        m_properties.put(kClientNameProperty, m_clientName);
    }

    int createView(olmix2::sptr_t<IGranularityView>& view, const wchar_t* granularityPath) override
    {
        view = nullptr;
        const std::wstring path = granularityPath ? granularityPath : L"";
        if (path == kInstructionLevel)
            return createInstructionView(view);
        if (path == kSourceLineLevel)
            return createSourceView(view);
        return QR_UNKNOWN_LEVEL;
    }

    olmix2::variant_bag_t getProperties() const override
    {
        std::lock_guard lock(m_mutex);
        return m_properties;
    }

private:
    // The instruction view's columns: 0 "rva", 1 "size", 2 "line", 3 "jump_target", 4 "label",
    // 5 "text", ascending by address. The engine cuts a long range into pieces that are read side
    // by side: each piece is counted first, so every record goes straight to its place in the
    // columns, and a piece's texts go to buffers of its own, joined at the end.
    int readInstructions(Table& table) const
    {
        const detail::TargetInfo& info = m_target->info();
        if (!info.instance)
            return QR_NO_CODE;
        table.columns = {{L"rva", FT_INTEGER},         {L"size", FT_INTEGER}, {L"line", FT_INTEGER},
                         {L"jump_target", FT_INTEGER}, {L"label", FT_TEXT},   {L"text", FT_TEXT}};
        for (std::size_t c = 0; c < 4; ++c)
            table.columns[c].storage = detail::ST_INTEGERS;
        table.columns[4].storage = table.columns[5].storage = detail::ST_TEXT;
        std::vector<Result::InstructionPiece> pieces;
        for (const CodeRange& range : info.instance->ranges) {
            std::vector<Result::InstructionPiece> some;
            const int code = detail::fromEngineStatus(info.result->splitInstructions(range, some));
            if (code != QR_OK)
                return code;
            pieces.insert(pieces.end(), some.begin(), some.end());
        }
        std::vector<std::size_t> firstRecord(pieces.size() + 1, 0);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            firstRecord[i + 1] = firstRecord[i] + pieces[i].count;
        const std::size_t count = firstRecord.back();
        for (std::size_t c = 0; c < 4; ++c)
            table.columns[c].integers.resize(count);
        for (std::size_t c = 4; c < 6; ++c)
            table.columns[c].textEnds.resize(count);

        // What one piece has read; a cache line each, as the pieces' readers write them all along.
        struct alignas(64) PieceTexts {
            std::size_t read = 0;
            tarn_1_18::Array<char> utf8[2]; // label, text
        };
        std::vector<PieceTexts> texts(pieces.size());
        auto& columns = table.columns;
        const int code = detail::fromEngineStatus(info.result->visitInstructionPieces(
            pieces, [&](std::size_t i, const Result::InstructionRow& insn) {
                PieceTexts& piece = texts[i];
                // More records than counted: the file changed under the reader; told below.
                if (piece.read == pieces[i].count) {
                    ++piece.read;
                    return;
                }
                const std::size_t at = firstRecord[i] + piece.read++;
                columns[0].integers[at] = insn.rva;
                columns[1].integers[at] = insn.size;
                columns[2].integers[at] = insn.line;
                columns[3].integers[at] = insn.jumpTarget.value_or(kNoJump);
                piece.utf8[0].insert(piece.utf8[0].end(), insn.label.begin(), insn.label.end());
                columns[4].textEnds[at] = piece.utf8[0].size();
                piece.utf8[1].insert(piece.utf8[1].end(), insn.text.begin(), insn.text.end());
                columns[5].textEnds[at] = piece.utf8[1].size();
            }));
        if (code != QR_OK)
            return code;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (texts[i].read != pieces[i].count)
                return QR_RESULT_DAMAGED;
        table.recordCount = count;
        joinTexts(columns[4], texts, firstRecord, 0);
        joinTexts(columns[5], texts, firstRecord, 1);
        // Ranges ascend and never overlap, but keep the promise of address order whatever the
        // engine hands over.
        const auto& rvas = table.columns[0].integers;
        if (!std::is_sorted(rvas.begin(), rvas.end()))
            sortByAddress(table);
        return QR_OK;
    }

    // The texts of the pieces, in piece order, become the column's: a piece's ends count from the
    // start of its own buffer until then. A single piece's buffer is taken as it is; a long
    // function's texts sit in a recycled block of a power-of-two size then, which an exact copy
    // would not make smaller.
    template <class PieceTexts>
    static void joinTexts(detail::Column& column, std::vector<PieceTexts>& pieces,
                          const std::vector<std::size_t>& firstRecord, std::size_t which)
    {
        if (pieces.size() == 1) {
            column.utf8 = std::move(pieces.front().utf8[which]);
            return;
        }
        std::vector<std::size_t> firstByte(pieces.size() + 1, 0);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            firstByte[i + 1] = firstByte[i] + pieces[i].utf8[which].size();
        column.utf8.resize(firstByte.back());
        tbb::parallel_for(std::size_t(0), pieces.size(), [&](std::size_t i) {
            tarn_1_18::Array<char>& utf8 = pieces[i].utf8[which];
            std::copy(utf8.begin(), utf8.end(), column.utf8.begin() + std::ptrdiff_t(firstByte[i]));
            for (std::size_t r = firstRecord[i]; r < firstRecord[i + 1]; ++r)
                column.textEnds[r] += firstByte[i];
            tarn_1_18::Array<char>().swap(utf8);
        });
    }

    static void sortByAddress(Table& table)
    {
        std::vector<std::size_t> order(table.recordCount);
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const auto& rvas = table.columns[0].integers;
        std::stable_sort(order.begin(), order.end(),
                         [&rvas](std::size_t a, std::size_t b) { return rvas[a] < rvas[b]; });
        for (std::size_t c = 0; c < 4; ++c) {
            tarn_1_18::Array<std::uint64_t> sorted(order.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                sorted[i] = table.columns[c].integers[order[i]];
            table.columns[c].integers = std::move(sorted);
        }
        for (std::size_t c = 4; c < 6; ++c) {
            detail::Column& column = table.columns[c];
            detail::Column sorted(column.name, column.type);
            sorted.storage = detail::ST_TEXT;
            for (std::size_t i : order) {
                const std::size_t begin = i == 0 ? 0 : column.textEnds[i - 1];
                sorted.appendText(column.text().substr(begin, column.textEnds[i] - begin));
            }
            column = std::move(sorted);
        }
    }

    int createInstructionView(olmix2::sptr_t<IGranularityView>& view) const
    {
        auto table = std::make_shared<Table>();
        const int code = readInstructions(*table);
        if (code != QR_OK)
            return code;
        if (table->recordCount == 0)
            return QR_NO_CODE;
        view = new InstructionView(std::move(table));
        return QR_OK;
    }

    int createSourceView(olmix2::sptr_t<IGranularityView>& view)
    {
        const detail::TargetInfo& info = m_target->info();
        if (!info.sourceFile)
            return QR_NO_SOURCE_FILE;
        // A function whose code carries no line of this file would show a source view without a
        // single metric; the layouts go on to the assembly view instead, and nobody is asked for
        // a file that would not be shown.
        if (info.instance) {
            bool hasLines = false;
            for (const CodeRange& range : info.instance->ranges) {
                const int code = detail::fromEngineStatus(info.result->hasLineOf(range, info.sourceFile->id, hasLines));
                if (code != QR_OK)
                    return code;
                if (hasLines)
                    break;
            }
            if (!hasLines)
                return QR_NO_LINE_INFORMATION;
        }
        // The text the result stores stands in only where no file was found or given: a file
        // that was (the user's pick, say) but cannot be read now, gone or too large, is not shown
        // by its name with another text.
        tarn_1_18::Array<char> utf8;
        const std::wstring file = sourceOnDisk();
        const bool read = file.empty() ? readStoredText(info, utf8) ||
                                             (m_pairedTarget && readStoredText(m_pairedTarget->info(), utf8))
                                       : readTextFile(file, utf8);
        if (!read)
            return QR_SOURCE_UNAVAILABLE;
        view = new SourceView(std::move(utf8));
        return QR_OK;
    }

    static bool readStoredText(const detail::TargetInfo& info, tarn_1_18::Array<char>& utf8)
    {
        return info.result && info.sourceFile && info.sourceFile->hasText &&
               info.result->getSourceText(info.sourceFile->id, utf8) == TN_OK;
    }

    // The source file on disk, looked for once. The client's file finder decides first: it tries
    // the path, searches the user's folders and asks the user when nothing usable is found. Then
    // the first regular file of: the caller's path (the path mapping's answer), the path the
    // call-site path named, the recorded path. Empty when there is none.
    std::wstring sourceOnDisk()
    {
        // Not under the properties' lock: the finder may wait for the user's answer, and the
        // GUI thread must be free to read the properties meanwhile.
        std::lock_guard lookup(m_lookupMutex);
        if (m_sourceLookedFor)
            return m_sourceOnDisk;
        m_sourceLookedFor = true;
        const std::vector<std::wstring> candidates = sourceCandidates();
        if (!m_clientName.empty()) {
            if (auto finder = TV_2_8::findManipulatorOfClient(m_clientName.c_str())) {
                const std::wstring& wanted =
                    candidates.empty() ? m_target->info().sourceFile->path : candidates.front();
                if (auto found = finder->findFile(m_clientName.c_str(), TV_2_8::FILE_TYPE_SOURCE, wanted.c_str()))
                    m_sourceOnDisk = found->getPath();
            }
        }
        // A file the finder rejected because it cannot be read is no better here: only one that
        // can be read is taken, else the text the result stores stands in.
        if (m_sourceOnDisk.empty())
            m_sourceOnDisk = firstReadableFile(candidates);
        if (!m_sourceOnDisk.empty()) {
            std::lock_guard lock(m_mutex);
            m_properties.put(kSourceFileProperty, m_sourceOnDisk);
        }
        return m_sourceOnDisk;
    }

    // Where the source may lie, in the order they are tried: the caller's path, the path the
    // call-site path named, the recorded path; absolute paths only.
    std::vector<std::wstring> sourceCandidates() const
    {
        const detail::TargetInfo& info = m_target->info();
        std::vector<std::wstring> candidates;
        for (const std::wstring* path : {&m_callerSourceFile, &info.resolvedSourcePath, &info.sourceFile->path})
            if (isAbsolute(*path))
                candidates.push_back(*path);
        return candidates;
    }
    static std::wstring firstRegularFile(const std::vector<std::wstring>& candidates)
    {
        for (const std::wstring& candidate : candidates)
            if (isRegularFile(candidate))
                return candidate;
        return std::wstring();
    }

    static std::wstring firstReadableFile(const std::vector<std::wstring>& candidates)
    {
        for (const std::wstring& candidate : candidates)
            if (isRegularFile(candidate) &&
                std::ifstream(std::filesystem::path(SOVA_2_9::strings::utf16_to_utf8(candidate)), std::ios::binary))
                return candidate;
        return std::wstring();
    }

    olmix2::sptr_t<detail::TargetImpl> m_target;
    const olmix2::sptr_t<detail::TargetImpl> m_pairedTarget; // null outside difference mode
    const std::wstring m_clientName;
    const std::wstring m_callerSourceFile;
    mutable std::mutex m_mutex; // guards m_properties
    olmix2::variant_bag_t m_properties;
    std::mutex m_lookupMutex; // guards the two below
    bool m_sourceLookedFor = false;
    std::wstring m_sourceOnDisk;
};

} // namespace

int QUORPerfFactory::createDataProvider(olmix2::sptr_t<IDataProvider>& out,
                                        const olmix2::variant_bag_t& properties) const
{
    out = nullptr;
    olmix2::notype_ptr_t typed;
    if (!properties.get(kTargetProperty, typed))
        return QR_MISSING_PROPERTY;
    const unsigned targetType = olmix2::find_type(kTargetTypeName);
    if (targetType == 0)
        return QR_MISSING_PROPERTY;
    auto* target = typed.as<detail::TargetImpl>(targetType);
    if (!target || !target->info().result)
        return QR_MISSING_PROPERTY;
    detail::TargetImpl* paired = nullptr;
    if (properties.get(kPairedTargetProperty, typed))
        paired = typed.as<detail::TargetImpl>(targetType);
    out = new DataProvider(olmix2::sptr_t<detail::TargetImpl>(target), olmix2::sptr_t<detail::TargetImpl>(paired),
                           properties);
    return QR_OK;
}

} // namespace quor4_2
