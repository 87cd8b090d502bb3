#include "make_result/objdump_listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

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
bool isPadding(const std::string& text)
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
    std::size_t section = 0; // index into the parser's section names
    branch_t branch = branch_t::NONE;
    std::size_t targetBegin = 0, targetEnd = 0;
};

class Parser {
public:
    Parser(Listing& out, std::string& error, const CodeSymbols* symbols)
        : m_out(out), m_error(error), m_symbols(symbols)
    {
    }

    bool parse(std::string_view text)
    {
        return forEachLine(text,
                           [this](std::string_view line, std::size_t number) { return parseLine(line, number); }) &&
               finish();
    }

private:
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
        if (digits > 0 && line.substr(digits, 2) == " <" && line.size() >= digits + 5 &&
            line.substr(line.size() - 2) == ">:")
            return startFunction(std::string(line.substr(digits + 2, line.size() - digits - 4)));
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
        if (!m_out.instructions.empty() && m_raw.back().section == m_section &&
            address <= m_out.instructions.back().address)
            return fail(lineNumber, "instruction addresses do not ascend");
        ListedInstruction insn;
        insn.address = address;
        insn.text = collapseBlanks(body);
        insn.fileIndex = m_file;
        insn.line = m_file >= 0 ? m_line : 0;
        insn.inlined = m_inlined;
        if (m_hasCaller) {
            insn.outerFileIndex = m_callerFile;
            insn.outerLine = m_callerLine;
            m_anyCaller = true;
        }
        m_hasCaller = false;
        RawInstruction raw;
        raw.lineNumber = lineNumber;
        raw.section = m_section;
        std::uint64_t target = 0;
        raw.branch = findBranchTarget(insn.text, target, raw.targetBegin, raw.targetEnd);
        if (raw.branch != branch_t::NONE)
            insn.jumpTarget = target;
        ListedFunction& function = m_out.functions[static_cast<std::size_t>(m_function)];
        if (function.instructionCount == 0)
            function.firstInstruction = m_out.instructions.size();
        ++function.instructionCount;
        m_out.instructions.push_back(std::move(insn));
        m_raw.push_back(raw);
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

    bool startFunction(std::string name)
    {
        ListedFunction function;
        function.name = std::move(name);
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

    std::uint64_t sizeOf(std::size_t i) const
    {
        const ListedInstruction& insn = m_out.instructions[i];
        const RawInstruction& raw = m_raw[i];
        if (i + 1 < m_raw.size() && m_raw[i + 1].section == raw.section)
            return std::min(m_out.instructions[i + 1].address - insn.address, kMaxInstructionSize);
        // The last instruction of its section ends where the section does, when the listing has
        // the section table; without it, it is taken to be one byte long (usually a ret).
        const std::string& section = m_sectionNames[raw.section];
        for (const ListedSection& s : m_out.sections) {
            if (s.name == section && insn.address >= s.address && insn.address < s.address + s.size)
                return std::min(s.address + s.size - insn.address, kMaxInstructionSize);
        }
        return 1;
    }

    bool finish()
    {
        auto& insns = m_out.instructions;
        if (insns.empty()) {
            m_error = "the listing holds no instructions";
            return false;
        }
        for (std::size_t i = 0; i < insns.size(); ++i)
            insns[i].size = static_cast<std::uint32_t>(sizeOf(i));
        findOuterLines();

        // Sections come in the listing in their own order; the result wants one address order.
        std::vector<std::size_t> order(insns.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return insns[a].address < insns[b].address; });
        for (std::size_t i = 1; i < order.size(); ++i) {
            const ListedInstruction& previous = insns[order[i - 1]];
            if (previous.address + previous.size > insns[order[i]].address)
                return fail(m_raw[order[i]].lineNumber,
                            "this instruction overlaps the one before it (a listing made with objdump -D, which "
                            "disassembles data as well, does that: make it with objdump -d)");
        }
        std::vector<std::size_t> newIndex(insns.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            newIndex[order[i]] = i;
        // Usually the sections come in address order already; a copy of a large listing costs.
        if (!std::is_sorted(order.begin(), order.end())) {
            std::vector<ListedInstruction> sorted;
            std::vector<RawInstruction> sortedRaw;
            sorted.reserve(insns.size());
            sortedRaw.reserve(insns.size());
            for (std::size_t i : order) {
                sorted.push_back(std::move(insns[i]));
                sortedRaw.push_back(m_raw[i]);
            }
            insns = std::move(sorted);
            m_raw = std::move(sortedRaw);
        }

        // A symbol without instructions of its own (the next one starts at the same place) has
        // nothing to show.
        auto& functions = m_out.functions;
        functions.erase(std::remove_if(functions.begin(), functions.end(),
                                       [](const ListedFunction& f) { return f.instructionCount == 0; }),
                        functions.end());
        for (ListedFunction& f : functions) {
            f.firstInstruction = newIndex[f.firstInstruction];
            const ListedInstruction& first = insns[f.firstInstruction];
            const ListedInstruction& last = insns[f.firstInstruction + f.instructionCount - 1];
            f.start = first.address;
            f.end = last.address + last.size;
        }
        std::stable_sort(functions.begin(), functions.end(),
                         [](const ListedFunction& a, const ListedFunction& b) { return a.start < b.start; });
        if (m_symbols)
            divideBySymbols();
        dropSymbolVersions(functions);
        linkColdParts(functions);

        auto find = [&](std::uint64_t address) -> ListedInstruction* {
            auto it = std::lower_bound(insns.begin(), insns.end(), address,
                                       [](const ListedInstruction& insn, std::uint64_t a) { return insn.address < a; });
            return it != insns.end() && it->address == address ? &*it : nullptr;
        };
        for (const ListedFunction& f : functions)
            insns[f.firstInstruction].label = f.name;
        // Jump targets inside functions get local labels, numbered in address order.
        std::set<std::uint64_t> targets;
        for (std::size_t i = 0; i < insns.size(); ++i)
            if (m_raw[i].branch == branch_t::JUMP && insns[i].jumpTarget)
                targets.insert(*insns[i].jumpTarget);
        int nextLabel = 1;
        for (std::uint64_t target : targets) {
            ListedInstruction* insn = find(target);
            if (insn && insn->label.empty())
                insn->label = ".L" + std::to_string(nextLabel++);
        }
        // Branches name their target by its label where it has one.
        for (std::size_t i = 0; i < insns.size(); ++i) {
            if (!insns[i].jumpTarget)
                continue;
            const ListedInstruction* target = find(*insns[i].jumpTarget);
            if (target && !target->label.empty())
                insns[i].text.replace(m_raw[i].targetBegin, m_raw[i].targetEnd - m_raw[i].targetBegin, target->label);
        }
        return true;
    }

    // A listing made with --inlines names the call site of all inlined code, and what it does not
    // name is no inlined code, whatever function name objdump printed above it. Without, only
    // the lines of the function itself are known to be in it.
    void findOuterLines()
    {
        for (ListedInstruction& insn : m_out.instructions) {
            if (insn.outerFileIndex >= 0) {
                insn.inlined = true;
                continue;
            }
            if (m_anyCaller)
                insn.inlined = false;
            if (!insn.inlined) {
                insn.outerFileIndex = insn.fileIndex;
                insn.outerLine = insn.line;
            }
        }
    }

    std::string uncoveredName(std::uint64_t start) const
    {
        char offset[24];
        std::snprintf(offset, sizeof(offset), "+0x%llx", static_cast<unsigned long long>(start));
        return m_symbols->moduleName + offset;
    }

    // Ends each function where its symbol does and gives the code no symbol covers functions of
    // its own. objdump's stubs of the procedure linkage table keep their names.
    void divideBySymbols()
    {
        const std::vector<ListedInstruction>& insns = m_out.instructions;
        std::vector<ListedFunction> divided;
        divided.reserve(m_out.functions.size());
        for (ListedFunction& f : m_out.functions) {
            const auto symbol = m_symbols->sizes.find(f.start);
            const bool stub = f.section.rfind(".plt", 0) == 0 ||
                              (f.name.size() > 4 && f.name.compare(f.name.size() - 4, 4, "@plt") == 0);
            if (symbol == m_symbols->sizes.end() && !stub) {
                f.name = uncoveredName(f.start);
                divided.push_back(std::move(f));
                continue;
            }
            const std::uint64_t size = symbol == m_symbols->sizes.end() ? 0 : symbol->second;
            std::size_t own = f.instructionCount;
            if (size > 0) {
                own = 1;
                while (own < f.instructionCount && insns[f.firstInstruction + own].address - f.start < size)
                    ++own;
                while (own < f.instructionCount && isPadding(insns[f.firstInstruction + own].text))
                    ++own;
            }
            if (own == f.instructionCount) {
                divided.push_back(std::move(f));
                continue;
            }
            ListedFunction rest;
            rest.section = f.section;
            rest.firstInstruction = f.firstInstruction + own;
            rest.instructionCount = f.instructionCount - own;
            rest.start = insns[rest.firstInstruction].address;
            rest.end = f.end;
            rest.name = uncoveredName(rest.start);
            const ListedInstruction& last = insns[rest.firstInstruction - 1];
            f.instructionCount = own;
            f.end = last.address + last.size;
            divided.push_back(std::move(f));
            divided.push_back(std::move(rest));
        }
        m_out.functions = std::move(divided);
    }

    Listing& m_out;
    std::string& m_error;
    const CodeSymbols* m_symbols;
    std::vector<RawInstruction> m_raw; // beside m_out.instructions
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

} // namespace

bool parseListing(std::string_view text, Listing& out, std::string& error, const CodeSymbols* symbols)
{
    return readWhole<Parser>(text, out, error, symbols);
}

} // namespace brisel_make_result
