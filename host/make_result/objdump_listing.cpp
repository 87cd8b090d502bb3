#include "make_result/objdump_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "make_result/spill_file.h"
#include "make_result/text_lines.h"

namespace brisel_make_result {

namespace {

// x86 instructions are never longer than this. When the next instruction starts further away,
// objdump left out a run of zero bytes in between ("...").
constexpr std::uint64_t kMaxInstructionSize = 15;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Reads the hexadecimal number at the start of text; answers how many characters it took (0: none,
// or too long for 64 bits).
std::size_t readHex(std::string_view text, std::uint64_t& value)
{
    std::size_t n = 0;
    value = 0;
    while (n < text.size() && isHexDigit(text[n])) {
        if (n == 16)
            return 0;
        const char c = text[n];
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value << 4 | static_cast<std::uint64_t>(digit);
        ++n;
    }
    return n;
}

bool readDecimal(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// One space between tokens; objdump pads the mnemonic and the comment with runs of blanks.
std::string collapseBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (char c : trim(text)) {
        if (isSpace(c)) {
            blank = true;
            continue;
        }
        if (blank)
            out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// A symbol name with a version, as objdump prints it: "memcpy@@GLIBC_2.14" (the default version)
// or "memcpy@GLIBC_2.2.5", possibly followed by objdump's offset ("abort@@GLIBC_2.2.5-0x1f").
// "puts@plt" is no version but objdump's name for a stub.
struct VersionedName {
    std::string plain; // the name without its version, the offset kept
    bool isDefault = false;
};

std::optional<VersionedName> splitSymbolVersion(const std::string& name)
{
    const std::size_t at = name.find('@');
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    std::size_t begin = at + 1;
    const bool isDefault = begin < name.size() && name[begin] == '@';
    begin += isDefault ? 1 : 0;
    std::size_t end = begin;
    while (end < name.size() &&
           (std::isalnum(static_cast<unsigned char>(name[end])) || name[end] == '_' || name[end] == '.'))
        ++end;
    const std::string_view version = std::string_view(name).substr(begin, end - begin);
    if (version.empty() || version == "plt" || (end < name.size() && name[end] != '+' && name[end] != '-'))
        return std::nullopt;
    return VersionedName{name.substr(0, at) + name.substr(end), isDefault};
}

// The name of the function a cold part belongs to: "main" for "main.cold" or "main.cold.1", and
// "f(int)" for "f(int) [clone .cold]"; empty for a name that is no cold part.
std::string coldPartOwner(const std::string& name)
{
    std::string_view rest = name;
    if (!rest.empty() && rest.back() == ']') {
        const std::size_t clone = rest.rfind(" [clone .cold");
        if (clone == std::string_view::npos)
            return {};
        const std::string_view tail = rest.substr(clone + 13, rest.size() - clone - 14);
        if (!tail.empty() && (tail[0] != '.' || tail.find_first_not_of("0123456789", 1) != std::string_view::npos))
            return {};
        return std::string(rest.substr(0, clone));
    }
    // "name.cold" or "name.cold.<n>"
    std::size_t end = rest.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(rest[end - 1])))
        --end;
    if (end < rest.size()) {
        if (end == 0 || rest[end - 1] != '.')
            return {};
        rest = rest.substr(0, end - 1);
    }
    constexpr std::string_view cold = ".cold";
    if (rest.size() <= cold.size() || rest.substr(rest.size() - cold.size()) != cold)
        return {};
    return std::string(rest.substr(0, rest.size() - cold.size()));
}

// Names without symbol versions where that leaves them apart: of the functions one plain name
// would give, a lone one takes it, and among several the one of the default version ("@@") does
// when no function has that plain name already; the others keep their versions.
void dropSymbolVersions(std::vector<ListedFunction>& functions)
{
    std::map<std::string, std::vector<std::size_t>> byPlainName;
    std::vector<std::optional<VersionedName>> versioned(functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i) {
        versioned[i] = splitSymbolVersion(functions[i].name);
        byPlainName[versioned[i] ? versioned[i]->plain : functions[i].name].push_back(i);
    }
    for (const auto& [plain, members] : byPlainName) {
        std::vector<std::size_t> defaults;
        bool plainTaken = false;
        for (std::size_t i : members) {
            plainTaken = plainTaken || !versioned[i];
            if (versioned[i] && versioned[i]->isDefault)
                defaults.push_back(i);
        }
        if (members.size() == 1 && versioned[members.front()])
            functions[members.front()].name = plain;
        else if (!plainTaken && defaults.size() == 1)
            functions[defaults.front()].name = plain;
    }
}

// Links every cold part to the function of its owner's name nearest to it.
void linkColdParts(std::vector<ListedFunction>& functions)
{
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < functions.size(); ++i)
        byName[functions[i].name].push_back(i);
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const std::string owner = coldPartOwner(functions[i].name);
        auto found = owner.empty() ? byName.end() : byName.find(owner);
        // An owner that is a cold part itself would make a chain; such parts stay on their own.
        if (found == byName.end() || !coldPartOwner(owner).empty())
            continue;
        const auto distance = [&](std::size_t j) {
            const std::uint64_t a = functions[i].start, b = functions[j].start;
            return a > b ? a - b : b - a;
        };
        std::size_t best = found->second.front();
        for (std::size_t j : found->second)
            if (distance(j) < distance(best))
                best = j;
        functions[i].partOf = static_cast<int>(best);
    }
}

// Instructions that only fill the space up to the next function's alignment.
bool isPadding(std::string_view text)
{
    std::string_view rest = text;
    for (bool prefixed = true; prefixed;) {
        prefixed = false;
        for (std::string_view prefix : {"data16 ", "cs ", "ds "})
            if (rest.substr(0, prefix.size()) == prefix) {
                rest.remove_prefix(prefix.size());
                prefixed = true;
            }
    }
    const std::string_view mnemonic = rest.substr(0, rest.find(' '));
    return mnemonic == "nop" || mnemonic == "nopw" || mnemonic == "nopl" || mnemonic == "int3" ||
           rest == "xchg ax,ax" || rest == "xchg %ax,%ax";
}

enum class branch_t { NONE, JUMP, CALL };

// The kind of branch the (collapsed) instruction text is, and where its direct target operand
// ("401160 <main+0x2a>" or a bare "401160") starts and ends. Prefixes such as "bnd" or "notrack"
// come before the mnemonic; indirect branches ("call rax", "jmp QWORD PTR [rip+0x2fe2] # ...")
// have no target here.
branch_t findBranchTarget(const std::string& text, std::uint64_t& target, std::size_t& begin, std::size_t& end)
{
    static const std::set<std::string_view> prefixes = {"bnd", "notrack", "data16", "cs", "ds", "rex", "rex.W"};
    std::string_view rest = text;
    std::string_view mnemonic;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        mnemonic = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (!prefixes.count(mnemonic))
            break;
    }
    branch_t kind = branch_t::NONE;
    if (mnemonic == "call")
        kind = branch_t::CALL;
    else if ((!mnemonic.empty() && mnemonic[0] == 'j') || mnemonic == "loop" || mnemonic == "loope" ||
             mnemonic == "loopne" || mnemonic == "xbegin")
        kind = branch_t::JUMP;
    if (kind == branch_t::NONE || rest.empty())
        return branch_t::NONE;
    const std::size_t length = readHex(rest, target);
    if (length == 0)
        return branch_t::NONE;
    // The operand is the address alone or the address and its symbol, which may hold "<" and
    // ">" itself (templates, operator<<): it runs to the end of the text.
    const std::string_view after = rest.substr(length);
    if (!after.empty() && (after.substr(0, 2) != " <" || after.back() != '>'))
        return branch_t::NONE;
    const std::size_t operandLength = length + after.size();
    begin = static_cast<std::size_t>(rest.data() - text.data());
    end = begin + operandLength;
    return kind;
}

struct RawInstruction {
    std::size_t lineNumber = 0;
    std::size_t section = 0;  // index into the parser's section names
    std::size_t function = 0; // into Listing::functions as read
    branch_t branch = branch_t::NONE;
    std::size_t targetBegin = 0, targetEnd = 0;
};

// An instruction as it waits in the scratch file: its numbers, seven bits to a byte (most are
// small), then its text.
void putNumber(std::string& record, std::uint64_t value)
{
    for (; value >= 0x80; value >>= 7)
        record.push_back(static_cast<char>((value & 0x7f) | 0x80));
    record.push_back(static_cast<char>(value));
}

std::uint64_t takeNumber(std::string_view& record)
{
    std::uint64_t value = 0;
    for (int shift = 0; !record.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(record.front());
        record.remove_prefix(1);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80)
            break;
    }
    return value;
}

void encode(const ListedInstruction& insn, const RawInstruction& raw, std::string& record)
{
    record.clear();
    putNumber(record, insn.address);
    putNumber(record, insn.size);
    putNumber(record, static_cast<std::uint64_t>(insn.fileIndex + 1));
    putNumber(record, insn.line);
    putNumber(record, static_cast<std::uint64_t>(insn.outerFileIndex + 1));
    putNumber(record, insn.outerLine);
    putNumber(record, (insn.inlined ? 1 : 0) | (insn.jumpTarget ? 2 : 0));
    if (insn.jumpTarget) {
        putNumber(record, *insn.jumpTarget);
        putNumber(record, raw.targetBegin);
        putNumber(record, raw.targetEnd);
    }
    record.append(insn.text);
}

// Answers the instruction's text; it goes into insn.text only withText.
std::string_view decode(std::string_view record, ListedInstruction& insn, RawInstruction& raw, bool withText)
{
    insn.address = takeNumber(record);
    insn.size = static_cast<std::uint32_t>(takeNumber(record));
    insn.fileIndex = static_cast<int>(takeNumber(record)) - 1;
    insn.line = takeNumber(record);
    insn.outerFileIndex = static_cast<int>(takeNumber(record)) - 1;
    insn.outerLine = takeNumber(record);
    const std::uint64_t flags = takeNumber(record);
    insn.inlined = (flags & 1) != 0;
    insn.jumpTarget.reset();
    if (flags & 2) {
        insn.jumpTarget = takeNumber(record);
        raw.targetBegin = static_cast<std::size_t>(takeNumber(record));
        raw.targetEnd = static_cast<std::size_t>(takeNumber(record));
    }
    insn.label.clear();
    if (withText)
        insn.text.assign(record);
    return record;
}

// A listing made with --inlines names the call site of all inlined code, and what it does not
// name is no inlined code, whatever function name objdump printed above it. Without, only
// the lines of the function itself are known to be in it.
void settleInlined(ListedInstruction& insn, bool callSitesNamed)
{
    if (insn.outerFileIndex >= 0) {
        insn.inlined = true;
        return;
    }
    if (callSitesNamed)
        insn.inlined = false;
    if (!insn.inlined) {
        insn.outerFileIndex = insn.fileIndex;
        insn.outerLine = insn.line;
    }
}

struct LineSpan {
    int file = -1;
    std::uint64_t first = 0, last = 0;
};

// The lines of the instructions of a function or of a part of one: where they stand as the
// function sees them (0: inlined code at its call site) and their own (1), by file, the file of
// the first line first. Only a cold part's lines in any file can count, for the function it
// belongs to; of others only the first file's lines are kept.
struct PartLines {
    std::vector<LineSpan> spans[2];
    bool everyFile = false;

    void add(int kind, int file, std::uint64_t line)
    {
        if (file < 0 || line == 0)
            return;
        std::vector<LineSpan>& list = spans[kind];
        for (LineSpan& span : list) {
            if (span.file == file) {
                span.first = std::min(span.first, line);
                span.last = std::max(span.last, line);
                return;
            }
        }
        if (list.empty() || everyFile)
            list.push_back({file, line, line});
    }
};

// Its source file is the one its first instruction stands in as the function itself sees it
// (for code inlined there, the file of the call site); its lines span its own lines in that
// file, inlined code counted at its call site, its cold parts' among them. Where the listing
// does not say where inlined code was called, the lines of any code count.
void placeFunctionsInTheirLines(std::vector<ListedFunction>& functions, const std::vector<PartLines>& lines)
{
    const std::vector<std::vector<std::size_t>> parts = functionParts(functions);
    for (std::size_t i = 0; i < functions.size(); ++i) {
        ListedFunction& f = functions[i];
        if (f.partOf >= 0)
            continue;
        for (int kind : {0, 1}) {
            for (std::size_t part : parts[i]) {
                for (const LineSpan& span : lines[part].spans[kind]) {
                    if (f.sourceFileIndex < 0)
                        f.sourceFileIndex = span.file;
                    if (span.file != f.sourceFileIndex)
                        continue;
                    f.firstLine = f.firstLine == 0 ? span.first : std::min(f.firstLine, span.first);
                    f.lastLine = std::max(f.lastLine, span.last);
                }
            }
            if (f.sourceFileIndex >= 0)
                break;
        }
    }
}

// What reading a function's instructions back tells: where its symbol ends it, and its lines.
struct FunctionScan {
    std::uint64_t symbolSize = 0; // 0: it is not divided
    bool uncovered = false;       // no symbol covers it: it is named after its place
    bool pastSymbol = false;
    std::size_t own = 0;                     // its instructions up to its symbol's end and the padding after
    std::uint64_t restStart = 0, ownEnd = 0; // where it is divided
    PartLines lines[2];                      // of its own instructions and of the rest

    // Ends a function where its symbol's size says, the padding after it kept; objdump's stubs
    // of the procedure linkage table keep their names.
    void start(const ListedFunction& f, const CodeSymbols* symbols)
    {
        own = f.instructionCount;
        if (symbols) {
            const auto symbol = symbols->sizes.find(f.start);
            const bool stub = f.section.rfind(".plt", 0) == 0 ||
                              (f.name.size() > 4 && f.name.compare(f.name.size() - 4, 4, "@plt") == 0);
            uncovered = symbol == symbols->sizes.end() && !stub;
            symbolSize = symbol == symbols->sizes.end() ? 0 : symbol->second;
        }
        lines[0].everyFile = !uncovered && f.name.find(".cold") != std::string::npos;
    }

    // The k-th instruction of f, which starts at address; previousEnd is where the one before ends.
    void next(const ListedFunction& f, std::size_t k, std::uint64_t address, std::string_view text,
              std::uint64_t previousEnd)
    {
        if (k == 0 || symbolSize == 0 || own < f.instructionCount)
            return;
        if (!pastSymbol && address - f.start < symbolSize)
            return;
        pastSymbol = true;
        if (isPadding(text))
            return;
        own = k;
        restStart = address;
        ownEnd = previousEnd;
    }
};

struct Pending {
    ListedInstruction insn;
    RawInstruction raw;
};

} // namespace

struct SpilledInstructions {
    SpillFile file;
    bool callSitesNamed = false;               // the listing names the call sites of inlined code
    std::vector<std::uint64_t> functionStarts; // of Listing::functions
    std::vector<std::uint64_t> localLabels;    // where ".L1", ".L2", ... stand
};

class ListingReader::Parser {
public:
    explicit Parser(Listing& out) : m_out(out) { m_out = Listing{}; }

    bool spillTo(const std::filesystem::path& folder, std::string& error)
    {
        return m_spilled->file.open(folder, error);
    }

    bool scratchFailed() const { return m_scratchFailed; }

    bool read(std::string_view piece)
    {
        const auto parse = [this](std::string_view line, std::size_t number) { return parseLine(line, number); };
        return !m_failed && (m_lines.read(piece, parse) || failed());
    }

    bool finishReading(const CodeSymbols* symbols)
    {
        if (m_failed)
            return false;
        // objdump ends every line with a line feed: a listing without one at its end was cut
        // (saved on a full disk, copied in part), and its last line may be cut inside an operand.
        if (const std::size_t cut = m_lines.unendedLine(); cut != 0)
            return fail(cut, "the listing ends inside this line, which has no line feed: it is cut off") || failed();
        return finish(symbols) || failed();
    }

    const std::string& error() const { return m_error; }

private:
    bool failed()
    {
        m_failed = true;
        m_out = Listing{};
        return false;
    }

    bool fail(std::size_t lineNumber, const std::string& message)
    {
        m_error = lineError(lineNumber, message);
        return false;
    }

    bool parseLine(std::string_view line, std::size_t lineNumber)
    {
        if (trim(line).empty())
            return true;
        if (isSpace(line.front()))
            return parseIndentedLine(line, lineNumber);
        m_inSectionTable = false;
        if (line == "Sections:") {
            m_inSectionTable = true;
            return true;
        }
        if (line.substr(0, 8) == "Idx Name") {
            m_inSectionTable = true;
            return true;
        }
        if (line.substr(0, 23) == "Disassembly of section " && line.back() == ':') {
            const std::string name(line.substr(23, line.size() - 24));
            // objdump -D disassembles every section, data and debug information included: what
            // it prints there are no instructions of the program.
            for (const ListedSection& section : m_out.sections)
                if (section.name == name && !section.code)
                    return fail(lineNumber, "section " + name +
                                                " holds data, not code: the listing disassembles every section, as "
                                                "objdump -D does; make it with objdump -d");
            m_section = sectionIndex(name);
            m_function = -1;
            m_hasCaller = false;
            return true;
        }
        std::uint64_t address = 0;
        const std::size_t digits = readHex(line, address);
        // objdump pads an instruction's address to a column; one that fills it stands at the
        // line's start ("58001000:\tlea ..." in a 32-bit program loaded high).
        if (digits > 0 && line.substr(digits, 2) == ":\t")
            return parseIndentedLine(line, lineNumber);
        if (digits > 0 && line.substr(digits, 2) == " <" && line.size() >= digits + 5 &&
            line.substr(line.size() - 2) == ">:")
            return startFunction(std::string(line.substr(digits + 2, line.size() - digits - 4)), address);
        const std::size_t format = line.find(":     file format ");
        if (format != std::string_view::npos) {
            m_out.programPath = std::string(line.substr(0, format));
            return true;
        }
        if (parseInlinedBy(line) || parseLineAnnotation(line))
            return true;
        // With -l objdump names the function whose lines follow ("name():", or "name:" when
        // demangled): the function itself, or one inlined into it.
        if (line.back() == ':') {
            if (m_function >= 0) {
                const std::string& own = m_out.functions[static_cast<std::size_t>(m_function)].name;
                const std::string_view named = line.substr(0, line.size() - 1);
                m_inlined = named != own && named != own + "()";
            }
            return true;
        }
        return fail(lineNumber, "not a line of an objdump listing: " + quotedLine(line));
    }

    bool parseIndentedLine(std::string_view line, std::size_t lineNumber)
    {
        const std::string_view content = trim(line);
        if (content == "...")
            return true;
        if (m_inSectionTable)
            return parseSectionTableLine(content, lineNumber);
        std::uint64_t address = 0;
        const std::size_t digits = readHex(content, address);
        if (digits == 0 || content.size() <= digits || content[digits] != ':')
            return fail(lineNumber, "not a line of an objdump listing: " + quotedLine(line));
        const std::string_view rest = content.substr(digits + 1);
        const std::string_view body = trim(rest);
        if (body.empty())
            return fail(lineNumber, "an instruction without text");
        // With raw bytes the text reads "55<TAB>push rbp" and long instructions continue on a
        // second line: those listings cannot be read reliably.
        if (body.find('\t') != std::string_view::npos)
            return fail(lineNumber, "the listing shows instruction bytes; make it with --no-show-raw-insn");
        if (m_function < 0)
            return fail(lineNumber, "an instruction outside any function");
        if (m_pending && m_pending->raw.section == m_section && address <= m_pending->insn.address)
            return fail(lineNumber, "instruction addresses do not ascend");
        Pending next;
        next.insn.address = address;
        next.insn.text = collapseBlanks(body);
        next.insn.fileIndex = m_file;
        next.insn.line = m_file >= 0 ? m_line : 0;
        next.insn.inlined = m_inlined;
        if (m_hasCaller) {
            next.insn.outerFileIndex = m_callerFile;
            next.insn.outerLine = m_callerLine;
            m_anyCaller = true;
        }
        m_hasCaller = false;
        next.raw.lineNumber = lineNumber;
        next.raw.section = m_section;
        next.raw.function = static_cast<std::size_t>(m_function);
        std::uint64_t target = 0;
        next.raw.branch = findBranchTarget(next.insn.text, target, next.raw.targetBegin, next.raw.targetEnd);
        if (next.raw.branch != branch_t::NONE)
            next.insn.jumpTarget = target;
        if (next.raw.branch == branch_t::JUMP)
            addJumpTarget(target);
        ListedFunction& function = m_out.functions[static_cast<std::size_t>(m_function)];
        if (function.instructionCount == 0) {
            function.firstInstruction = m_listed;
            function.start = address;
        }
        ++function.instructionCount;
        ++m_listed;
        if (m_pending && !spill(&next))
            return false;
        m_pending = std::move(next);
        return true;
    }

    // "  13 .text         00009f35  0000000000403310  0000000000403310  00003310  2**4" and the
    // flag lines below each row ("CONTENTS, ALLOC, LOAD, READONLY, CODE").
    bool parseSectionTableLine(std::string_view content, std::size_t lineNumber)
    {
        std::vector<std::string_view> fields;
        std::string_view rest = content;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(' '), rest.size());
            fields.push_back(rest.substr(0, end));
            rest = trim(rest.substr(end));
        }
        std::uint64_t index = 0, size = 0, vma = 0, value = 0;
        if (fields.size() == 7 && readDecimal(fields[0], index) && readHex(fields[2], size) == fields[2].size() &&
            readHex(fields[3], vma) == fields[3].size() && readHex(fields[4], value) == fields[4].size() &&
            readHex(fields[5], value) == fields[5].size() && fields[6].substr(0, 3) == "2**") {
            m_out.sections.push_back({std::string(fields[1]), vma, size});
            return true;
        }
        const bool flags = std::all_of(content.begin(), content.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || c == '_' || c == ',' || c == ' ';
        });
        if (flags) {
            if (!m_out.sections.empty())
                m_out.sections.back().code = content.find("CODE") != std::string_view::npos;
            return true;
        }
        return fail(lineNumber, "not a line of the section table: " + quotedLine(content));
    }

    // "/src/kernels.c:42" or "/src/kernels.c:42 (discriminator 3)".
    bool parseLineAnnotation(std::string_view line)
    {
        const std::size_t discriminator = line.find(" (discriminator ");
        if (discriminator != std::string_view::npos && line.back() == ')')
            line = line.substr(0, discriminator);
        const std::size_t colon = line.rfind(':');
        std::uint64_t number = 0;
        if (colon == std::string_view::npos || colon == 0 || !readDecimal(line.substr(colon + 1), number))
            return false;
        m_file = fileIndex(line.substr(0, colon));
        m_line = number;
        return true;
    }

    // "inlined by /src/work.c:12 (work)": with --inlines objdump names, after the line of inlined
    // code, each call site that brought it here, the innermost first. Only the outermost, in the
    // function the listing shows, is kept.
    bool parseInlinedBy(std::string_view line)
    {
        constexpr std::string_view prefix = "inlined by ";
        if (line.substr(0, prefix.size()) != prefix)
            return false;
        const std::string_view rest = line.substr(prefix.size());
        for (std::size_t colon = rest.find(':'); colon != std::string_view::npos; colon = rest.find(':', colon + 1)) {
            std::size_t end = colon + 1;
            while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9')
                ++end;
            std::uint64_t number = 0;
            if ((end < rest.size() && rest.substr(end, 2) != " (") ||
                !readDecimal(rest.substr(colon + 1, end - colon - 1), number))
                continue;
            m_callerFile = fileIndex(rest.substr(0, colon));
            m_callerLine = number;
            m_hasCaller = true;
            return true;
        }
        return false;
    }

    int fileIndex(std::string_view path)
    {
        auto known = m_fileIndexes.find(path);
        if (known == m_fileIndexes.end()) {
            known = m_fileIndexes.emplace(std::string(path), static_cast<int>(m_out.files.size())).first;
            m_out.files.emplace_back(path);
        }
        return known->second;
    }

    bool startFunction(std::string name, std::uint64_t labelAddress)
    {
        ListedFunction function;
        function.name = std::move(name);
        function.labelAddress = labelAddress;
        function.section = m_sectionNames.empty() ? std::string() : m_sectionNames[m_section];
        m_out.functions.push_back(std::move(function));
        m_function = static_cast<int>(m_out.functions.size()) - 1;
        // Line information never carries over from one function to the next.
        m_file = -1;
        m_line = 0;
        m_inlined = false;
        m_hasCaller = false;
        return true;
    }

    std::size_t sectionIndex(const std::string& name)
    {
        auto it = std::find(m_sectionNames.begin(), m_sectionNames.end(), name);
        if (it != m_sectionNames.end())
            return static_cast<std::size_t>(it - m_sectionNames.begin());
        m_sectionNames.push_back(name);
        return m_sectionNames.size() - 1;
    }

    // Hands the pending instruction to the scratch file now that the next one in the listing (or
    // its end) tells its size.
    bool spill(const Pending* next)
    {
        Pending& pending = *m_pending;
        ListedInstruction& insn = pending.insn;
        insn.size = static_cast<std::uint32_t>(sizeOf(pending, next));
        m_out.functions[pending.raw.function].end = insn.address + insn.size;
        noteOverlap(insn.address, insn.size, pending.raw.lineNumber);
        encode(insn, pending.raw, m_record);
        m_scratchFailed = !m_spilled->file.append(m_record, m_error);
        return !m_scratchFailed;
    }

    std::uint64_t sizeOf(const Pending& pending, const Pending* next) const
    {
        const ListedInstruction& insn = pending.insn;
        if (next && next->raw.section == pending.raw.section)
            return std::min(next->insn.address - insn.address, kMaxInstructionSize);
        // The last instruction of its section ends where the section does, when the listing has
        // the section table; without it, it is taken to be one byte long (usually a ret).
        const std::string& section = m_sectionNames[pending.raw.section];
        for (const ListedSection& s : m_out.sections) {
            if (s.name == section && insn.address >= s.address && insn.address < s.address + s.size)
                return std::min(s.address + s.size - insn.address, kMaxInstructionSize);
        }
        return 1;
    }

    // Instructions of one section never overlap: each ends where the next one starts at the
    // latest. Those of two sections do where the listing shows data as code. What the listing
    // covered so far is kept as runs of adjacent instructions, few even in a large listing; the
    // first instruction that lies on one is named at the end.
    void noteOverlap(std::uint64_t address, std::uint64_t size, std::size_t lineNumber)
    {
        if (m_overlapLine != 0)
            return;
        const std::uint64_t end = address + std::min(size, ~address);
        auto next = m_covered.upper_bound(address);
        if (next != m_covered.end() && next->first < end) {
            m_overlapLine = lineNumber;
            return;
        }
        auto run = next;
        if (next != m_covered.begin() && std::prev(next)->second >= address) {
            run = std::prev(next);
            if (run->second > address) {
                m_overlapLine = lineNumber;
                return;
            }
            run->second = end;
        } else {
            run = m_covered.emplace_hint(next, address, end);
        }
        if (next != m_covered.end() && next->first == end) {
            run->second = next->second;
            m_covered.erase(next);
        }
    }

    void addJumpTarget(std::uint64_t target)
    {
        m_jumpTargets.push_back(target);
        // Most jumps go to places other jumps go to as well.
        if (m_jumpTargets.size() >= 2 * m_distinctTargets + 4096) {
            keepDistinct(m_jumpTargets);
            m_distinctTargets = m_jumpTargets.size();
        }
    }

    static void keepDistinct(std::vector<std::uint64_t>& values)
    {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    }

    std::string uncoveredName(std::uint64_t start) const
    {
        char offset[24];
        std::snprintf(offset, sizeof(offset), "+0x%llx", static_cast<unsigned long long>(start));
        return m_symbols->moduleName + offset;
    }

    bool finish(const CodeSymbols* symbols)
    {
        m_symbols = symbols;
        if (m_pending && !spill(nullptr))
            return false;
        m_pending.reset();
        if (m_listed == 0) {
            m_error = "the listing holds no instructions";
            return false;
        }
        if (m_overlapLine != 0)
            return fail(m_overlapLine, "this instruction overlaps the one before it (a listing made with objdump -D, "
                                       "which disassembles data as well, does that: make it with objdump -d)");
        keepDistinct(m_jumpTargets);
        // A symbol without instructions of its own (the next one starts at the same place) has
        // nothing to show.
        auto& functions = m_out.functions;
        functions.erase(std::remove_if(functions.begin(), functions.end(),
                                       [](const ListedFunction& f) { return f.instructionCount == 0; }),
                        functions.end());
        std::vector<FunctionScan> scans(functions.size());
        for (std::size_t i = 0; i < functions.size(); ++i)
            scans[i].start(functions[i], m_symbols);
        std::vector<char> isInstruction(m_jumpTargets.size(), 0);
        if (!scanInstructions(scans, isInstruction))
            return false;

        // Functions in address order, each divided where its symbol ends.
        std::vector<std::size_t> order(functions.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return functions[a].start < functions[b].start; });
        std::vector<ListedFunction> divided;
        std::vector<PartLines> lines;
        divided.reserve(functions.size());
        lines.reserve(functions.size());
        for (std::size_t i : order) {
            ListedFunction& f = functions[i];
            FunctionScan& scan = scans[i];
            if (scan.uncovered)
                f.name = uncoveredName(f.start);
            if (scan.own == f.instructionCount) {
                divided.push_back(std::move(f));
                lines.push_back(std::move(scan.lines[0]));
                continue;
            }
            ListedFunction rest;
            rest.section = f.section;
            rest.firstInstruction = f.firstInstruction + scan.own;
            rest.instructionCount = f.instructionCount - scan.own;
            rest.start = scan.restStart;
            rest.labelAddress = rest.start;
            rest.end = f.end;
            rest.name = uncoveredName(rest.start);
            f.instructionCount = scan.own;
            f.end = scan.ownEnd;
            divided.push_back(std::move(f));
            divided.push_back(std::move(rest));
            lines.push_back(std::move(scan.lines[0]));
            lines.push_back(std::move(scan.lines[1]));
        }
        functions = std::move(divided);
        dropSymbolVersions(functions);
        linkColdParts(functions);
        placeFunctionsInTheirLines(functions, lines);

        m_spilled->callSitesNamed = m_anyCaller;
        for (const ListedFunction& f : functions)
            m_spilled->functionStarts.push_back(f.start);
        // Jump targets inside functions get local labels, numbered in address order.
        std::size_t labels = 0;
        for (std::size_t i = 0; i < m_jumpTargets.size(); ++i)
            if (isInstruction[i] && !std::binary_search(m_spilled->functionStarts.begin(),
                                                        m_spilled->functionStarts.end(), m_jumpTargets[i]))
                m_jumpTargets[labels++] = m_jumpTargets[i];
        m_jumpTargets.resize(labels);
        m_jumpTargets.shrink_to_fit();
        m_spilled->localLabels = std::move(m_jumpTargets);
        m_out.spilled = std::move(m_spilled);
        return true;
    }

private:
    // Reads the instructions back once, for what needs the whole listing: where each function
    // ends by its symbol, the lines of each function, and which jump targets are instructions.
    bool scanInstructions(std::vector<FunctionScan>& scans, std::vector<char>& isInstruction)
    {
        const std::vector<ListedFunction>& functions = m_out.functions;
        std::size_t function = 0, k = 0; // the k-th instruction of functions[function]
        std::uint64_t previousEnd = 0;
        ListedInstruction insn;
        RawInstruction raw;
        return m_spilled->file.forEach(
            [&](std::string_view record) {
                const std::string_view text = decode(record, insn, raw, false);
                if (k == functions[function].instructionCount) {
                    ++function;
                    k = 0;
                }
                FunctionScan& scan = scans[function];
                scan.next(functions[function], k, insn.address, text, previousEnd);
                settleInlined(insn, m_anyCaller);
                PartLines& lines = scan.lines[k < scan.own ? 0 : 1];
                lines.add(0, insn.outerFileIndex, insn.outerLine);
                lines.add(1, insn.fileIndex, insn.line);
                const auto target = std::lower_bound(m_jumpTargets.begin(), m_jumpTargets.end(), insn.address);
                if (target != m_jumpTargets.end() && *target == insn.address)
                    isInstruction[static_cast<std::size_t>(target - m_jumpTargets.begin())] = 1;
                previousEnd = insn.address + insn.size;
                ++k;
                return true;
            },
            m_error);
    }

    Listing& m_out;
    std::string m_error;
    bool m_scratchFailed = false; // the scratch file could not be written: no fault of the listing
    const CodeSymbols* m_symbols = nullptr;
    LineReader m_lines;
    bool m_failed = false;
    std::shared_ptr<SpilledInstructions> m_spilled = std::make_shared<SpilledInstructions>();
    std::optional<Pending> m_pending; // the last instruction read, until the next one gives its size
    std::size_t m_listed = 0;         // instructions read
    std::string m_record;
    std::map<std::uint64_t, std::uint64_t> m_covered; // runs of instructions: start, end
    std::size_t m_overlapLine = 0;
    std::vector<std::uint64_t> m_jumpTargets; // of jumps, not calls
    std::size_t m_distinctTargets = 0;
    std::vector<std::string> m_sectionNames{""};
    std::size_t m_section = 0;
    int m_function = -1;
    int m_file = -1;
    std::uint64_t m_line = 0;
    bool m_inSectionTable = false;
    bool m_inlined = false;
    int m_callerFile = -1; // the outermost call site named since the last instruction
    std::uint64_t m_callerLine = 0;
    bool m_hasCaller = false;
    bool m_anyCaller = false;
    std::map<std::string, int, std::less<>> m_fileIndexes;
};

ListingReader::ListingReader(Listing& out) : m_parser(std::make_unique<Parser>(out)) {}

ListingReader::~ListingReader() = default;

bool ListingReader::spillTo(const std::filesystem::path& folder, std::string& error)
{
    return m_parser->spillTo(folder, error);
}

bool ListingReader::read(std::string_view piece)
{
    return m_parser->read(piece);
}

bool ListingReader::finish(const CodeSymbols* symbols)
{
    return m_parser->finishReading(symbols);
}

const std::string& ListingReader::error() const
{
    return m_parser->error();
}

bool ListingReader::scratchFailed() const
{
    return m_parser->scratchFailed();
}

std::vector<std::vector<std::size_t>> functionParts(const std::vector<ListedFunction>& functions)
{
    std::vector<std::vector<std::size_t>> parts(functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const int owner = functions[i].partOf;
        parts[owner >= 0 ? static_cast<std::size_t>(owner) : i].push_back(i);
    }
    for (std::size_t i = 0; i < functions.size(); ++i)
        std::stable_partition(parts[i].begin(), parts[i].end(), [&](std::size_t part) { return part == i; });
    return parts;
}

bool forEachInstruction(const Listing& listing, const std::function<bool(const ListedInstruction&)>& onInstruction,
                        std::string& error)
{
    if (!listing.spilled) {
        for (const ListedInstruction& insn : listing.instructions)
            if (!onInstruction(insn))
                return false;
        return true;
    }
    const SpilledInstructions& spilled = *listing.spilled;
    const auto labelAt = [&](std::uint64_t address) -> std::string {
        const auto function = std::lower_bound(spilled.functionStarts.begin(), spilled.functionStarts.end(), address);
        if (function != spilled.functionStarts.end() && *function == address)
            return listing.functions[static_cast<std::size_t>(function - spilled.functionStarts.begin())].name;
        const auto local = std::lower_bound(spilled.localLabels.begin(), spilled.localLabels.end(), address);
        if (local != spilled.localLabels.end() && *local == address)
            return ".L" + std::to_string(local - spilled.localLabels.begin() + 1);
        return {};
    };
    ListedInstruction insn;
    RawInstruction raw;
    return spilled.file.forEach(
        [&](std::string_view record) {
            decode(record, insn, raw, true);
            settleInlined(insn, spilled.callSitesNamed);
            insn.label = labelAt(insn.address);
            // Branches name their target by its label where it has one.
            if (insn.jumpTarget) {
                const std::string target = labelAt(*insn.jumpTarget);
                if (!target.empty())
                    insn.text.replace(raw.targetBegin, raw.targetEnd - raw.targetBegin, target);
            }
            return onInstruction(insn);
        },
        error);
}

bool parseListing(std::string_view text, Listing& out, std::string& error, const CodeSymbols* symbols)
{
    ListingReader reader(out);
    if (!reader.read(text) || !reader.finish(symbols)) {
        error = reader.error();
        return false;
    }
    std::vector<ListedInstruction> instructions;
    if (!forEachInstruction(
            out,
            [&](const ListedInstruction& insn) {
                instructions.push_back(insn);
                return true;
            },
            error)) {
        out = Listing{};
        return false;
    }
    out.spilled.reset();
    // Sections come in the listing in their own order; a listing read whole is in address order.
    std::vector<std::size_t> order(instructions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return instructions[a].address < instructions[b].address; });
    std::vector<std::size_t> newIndex(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newIndex[order[i]] = i;
    for (ListedFunction& f : out.functions)
        f.firstInstruction = newIndex[f.firstInstruction];
    out.instructions.reserve(order.size());
    for (std::size_t i : order)
        out.instructions.push_back(std::move(instructions[i]));
    error.clear();
    return true;
}

} // namespace brisel_make_result
