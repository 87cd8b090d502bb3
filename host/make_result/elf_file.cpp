#include "make_result/elf_file.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>

namespace brisel_make_result {

namespace {

// Section and symbol tables are read whole; larger ones are no table of a real binary.
constexpr std::uint64_t kMaxTableBytes = std::uint64_t(1) << 31;

// No symbol of a real binary has a longer name: the longest mangled names of template-heavy C++
// take a few kilobytes.
constexpr std::size_t kMaxSymbolName = 64 * 1024;

// The names kept of a file's symbols take at most this many bytes for each byte of the file.
// Distinct names of a real binary take its string tables' bytes, or a little more where they
// share their ends.
constexpr std::uint64_t kNameBytesPerFileByte = 4;

class FileReader {
public:
    // Opens path without waiting (a FIFO opened for reading would wait for a writer, a device do
    // whatever opening it does), and keeps it only where what was opened is a regular file.
    explicit FileReader(const std::string& path) : m_fd(openRegularFile(path, m_error, &m_size)) {}
    ~FileReader()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why it is not open.
    const std::string& error() const { return m_error; }

    std::uint64_t size() const { return m_size; }
    std::uint64_t bytesRead() const { return m_bytesRead; }

    bool read(std::uint64_t offset, std::uint64_t size, std::string& bytes)
    {
        if (offset > m_size || size > m_size - offset || size > kMaxTableBytes)
            return false;
        bytes.resize(static_cast<std::size_t>(size));
        m_bytesRead += size;
        return readAt(m_fd, offset, bytes.data(), bytes.size());
    }

private:
    std::string m_error;
    std::uint64_t m_size = 0;
    int m_fd = -1;
    std::uint64_t m_bytesRead = 0;
};

// The parts of a file already read, so that no byte is read twice however many section headers
// name it: a crafted file can hold tens of thousands of headers over one large table.
class ReadRegions {
public:
    // Records [offset, offset + size) when it overlaps no region taken before.
    bool take(std::uint64_t offset, std::uint64_t size)
    {
        if (size == 0)
            return false;
        const std::uint64_t end = offset + size < offset ? ~std::uint64_t(0) : offset + size;
        auto next = m_regions.lower_bound(offset);
        if (next != m_regions.end() && next->first < end)
            return false;
        if (next != m_regions.begin() && std::prev(next)->second > offset)
            return false;
        m_regions.emplace_hint(next, offset, end);
        return true;
    }

private:
    std::map<std::uint64_t, std::uint64_t> m_regions; // start -> end, none overlapping
};

// A symbol's name in its string table: up to its NUL, or up to the table's end where the table
// (corrupt or crafted) has none after it; empty for none, or for one longer than kMaxSymbolName.
std::string_view nameAt(const std::string& table, std::uint64_t offset)
{
    if (offset == 0 || offset >= table.size())
        return {};
    const char* const name = table.data() + offset;
    const std::size_t room = std::min<std::uint64_t>(table.size() - offset, kMaxSymbolName + 1);
    const void* const end = std::memchr(name, '\0', room);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - name) : room;
    return length > kMaxSymbolName ? std::string_view() : std::string_view(name, length);
}

// Gathers the names of a file's symbols within kNameBytesPerFileByte times its size. Past that
// it keeps none at all: a name left out of some of its places would seem to stand elsewhere.
class NameGatherer {
public:
    NameGatherer(SymbolAddresses* names, std::uint64_t fileSize)
        : m_names(names), m_budget(fileSize * kNameBytesPerFileByte)
    {
    }

    bool wanted() const { return m_names && !m_givenUp; }

    void add(std::string_view name, std::uint64_t address)
    {
        if (!wanted() || name.empty())
            return;
        auto known = m_names->find(name);
        if (known == m_names->end()) {
            if (name.size() > m_budget - m_taken) {
                m_names->clear();
                m_givenUp = true;
                return;
            }
            m_taken += name.size();
            known = m_names->emplace(std::string(name), std::vector<std::uint64_t>()).first;
        }
        known->second.push_back(address);
    }

private:
    SymbolAddresses* m_names;
    std::uint64_t m_budget;
    std::uint64_t m_taken = 0;
    bool m_givenUp = false;
};

template <class T> T at(const std::string& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The build id among the notes of one note section ("GNU", type NT_GNU_BUILD_ID).
std::string buildIdOf(const std::string& notes)
{
    std::size_t offset = 0;
    const auto align = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    while (offset + 12 <= notes.size()) {
        const auto nameSize = at<std::uint32_t>(notes, offset), descSize = at<std::uint32_t>(notes, offset + 4),
                   type = at<std::uint32_t>(notes, offset + 8);
        const std::size_t name = offset + 12, desc = name + align(nameSize);
        if (nameSize > notes.size() || descSize > notes.size() || desc + descSize > notes.size())
            break;
        if (type == NT_GNU_BUILD_ID && nameSize == 4 && notes.compare(name, 4, std::string("GNU\0", 4)) == 0)
            return hex(notes.substr(desc, descSize));
        offset = desc + align(descSize);
    }
    return {};
}

template <class Ehdr, class Shdr, class Sym>
bool readElf(FileReader& file, ElfFile& out, std::string& error, SymbolAddresses* symbolAddresses)
{
    std::string bytes;
    if (!file.read(0, sizeof(Ehdr), bytes)) {
        error = "too short for an ELF file";
        return false;
    }
    const Ehdr header = at<Ehdr>(bytes, 0);
    if (header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 ||
        !file.read(header.e_shoff, std::uint64_t(header.e_shnum) * sizeof(Shdr), bytes)) {
        error = "no section table";
        return false;
    }
    std::vector<Shdr> headers(header.e_shnum);
    std::memcpy(headers.data(), bytes.data(), bytes.size());
    std::string names;
    if (header.e_shstrndx >= headers.size() ||
        !file.read(headers[header.e_shstrndx].sh_offset, headers[header.e_shstrndx].sh_size, names)) {
        error = "no section names";
        return false;
    }
    // A file has one symbol table and one dynamic one; further tables of a type are not read.
    bool symbolTableRead = false, dynamicTableRead = false;
    NameGatherer symbolNamesKept(symbolAddresses, file.size());
    ReadRegions notesRead;
    for (const Shdr& section : headers) {
        ElfSection s;
        if (section.sh_name < names.size())
            s.name = names.c_str() + section.sh_name;
        s.address = section.sh_addr;
        s.size = section.sh_size;
        s.fileOffset = section.sh_offset;
        s.hasBytes = section.sh_type != SHT_NOBITS;
        s.code = (section.sh_flags & SHF_EXECINSTR) != 0;
        out.hasSymbolTable = out.hasSymbolTable || section.sh_type == SHT_SYMTAB;
        out.hasLineTable = out.hasLineTable || s.name == ".debug_line";
        out.sections.push_back(std::move(s));
        if (section.sh_type == SHT_NOTE && out.buildId.empty() && notesRead.take(section.sh_offset, section.sh_size) &&
            file.read(section.sh_offset, section.sh_size, bytes))
            out.buildId = buildIdOf(bytes);
        bool& tableRead = section.sh_type == SHT_SYMTAB ? symbolTableRead : dynamicTableRead;
        if ((section.sh_type != SHT_SYMTAB && section.sh_type != SHT_DYNSYM) || section.sh_entsize != sizeof(Sym) ||
            tableRead || !file.read(section.sh_offset, section.sh_size, bytes))
            continue;
        tableRead = true;
        std::string symbolNames;
        if (symbolNamesKept.wanted() && section.sh_link < headers.size())
            file.read(headers[section.sh_link].sh_offset, headers[section.sh_link].sh_size, symbolNames);
        for (std::size_t offset = 0; offset + sizeof(Sym) <= bytes.size(); offset += sizeof(Sym)) {
            const Sym symbol = at<Sym>(bytes, offset);
            const unsigned type = symbol.st_info & 0xf;
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE || type == STT_SECTION ||
                type == STT_FILE || type == STT_TLS)
                continue;
            std::uint64_t& size = out.symbolSizes[symbol.st_value];
            if (type == STT_FUNC || type == STT_GNU_IFUNC)
                size = std::max<std::uint64_t>(size, symbol.st_size);
            out.hasLocalFunctions = out.hasLocalFunctions || (section.sh_type == SHT_SYMTAB && type == STT_FUNC &&
                                                              (symbol.st_info >> 4) == STB_LOCAL);
            symbolNamesKept.add(nameAt(symbolNames, symbol.st_name), symbol.st_value);
        }
    }
    out.fileSize = file.size();
    out.bytesRead = file.bytesRead();
    return true;
}

} // namespace

std::string hexNumber(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string codeSectionElsewhere(const std::string& name, std::uint64_t size, std::uint64_t address,
                                 const ElfSection* like)
{
    const auto place = [](std::uint64_t bytes, std::uint64_t at) {
        return hexNumber(bytes) + " bytes at " + hexNumber(at);
    };
    return "its code section " + name + " (" + place(size, address) + ") is " +
           (like ? place(like->size, like->address) : std::string("missing")) + " there";
}

int openRegularFile(const std::string& path, std::string& error, std::uint64_t* size)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path;
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + " is not a regular file";
        close(fd);
        return -1;
    }
    if (size)
        *size = static_cast<std::uint64_t>(status.st_size);
    return fd;
}

bool readAt(int fd, std::uint64_t offset, char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool readElfFile(const std::string& path, ElfFile& out, std::string& error, SymbolAddresses* names)
{
    out = ElfFile{};
    if (names)
        names->clear();
    FileReader file(path);
    if (!file.isOpen()) {
        error = file.error();
        return false;
    }
    std::string ident;
    if (!file.read(0, EI_NIDENT, ident)) {
        error = "cannot read " + path;
        return false;
    }
    if (ident.compare(0, SELFMAG, ELFMAG) != 0) {
        error = path + " is no ELF file";
        return false;
    }
    const bool littleEndian = ident[EI_DATA] == ELFDATA2LSB;
    if (littleEndian != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)) {
        error = path + " is in the other byte order";
        return false;
    }
    bool read = false;
    if (ident[EI_CLASS] == ELFCLASS64)
        read = readElf<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file, out, error, names);
    else if (ident[EI_CLASS] == ELFCLASS32)
        read = readElf<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file, out, error, names);
    else
        error = "unknown ELF class";
    if (!read) {
        error = path + ": " + error;
        out = ElfFile{};
        if (names)
            names->clear();
    }
    return read;
}

} // namespace brisel_make_result
