// The ELF reader of brisel-make-result on small files written here: what it reads of a file whose
// section headers name the same notes and symbol table many times over.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>

#include "make_result/elf_file.h"
#include "support/test_files.h"

using namespace brisel_make_result;
using namespace brisel_test;

namespace {

template <class T> void append(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

std::string note(std::uint32_t type, const std::string& desc)
{
    std::string bytes;
    append(bytes, std::uint32_t(4));
    append(bytes, static_cast<std::uint32_t>(desc.size()));
    append(bytes, type);
    bytes.append("GNU\0", 4);
    bytes += desc;
    bytes.resize((bytes.size() + 3) & ~std::size_t(3), '\0');
    return bytes;
}

// A 64-bit shared object with no code: a note without a build id, a symbol table of functions,
// and the build id's note after them. Every header of the first note and of the table comes
// `copies` times, and as many more over the first note from a few bytes into it.
std::string craftedElf(std::size_t copies)
{
    const std::string names = std::string("\0.shstrtab\0.note.ABI-tag\0.symtab\0.note.gnu.build-id\0", 52);
    const std::string abiNote = note(NT_GNU_ABI_TAG, std::string(16, '\0'));
    const std::string idNote = note(NT_GNU_BUILD_ID, "\x12\x34\xab\xcd");
    std::string symbols;
    append(symbols, Elf64_Sym{}); // the table's first entry is the null symbol
    for (std::uint64_t i = 0; i < 200; ++i) {
        Elf64_Sym symbol{};
        symbol.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
        symbol.st_shndx = 1;
        symbol.st_value = 0x1000 + 0x40 * i;
        symbol.st_size = 0x10 + i % 0x30;
        append(symbols, symbol);
    }

    std::string body(sizeof(Elf64_Ehdr), '\0');
    const auto place = [&](const std::string& part) {
        const std::uint64_t offset = body.size();
        body += part;
        return offset;
    };
    const std::uint64_t namesAt = place(names), abiAt = place(abiNote), symbolsAt = place(symbols),
                        idAt = place(idNote);

    std::vector<Elf64_Shdr> headers(1);
    const auto header = [&](std::uint32_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t size,
                            std::uint64_t entrySize) {
        Elf64_Shdr h{};
        h.sh_name = name;
        h.sh_type = type;
        h.sh_offset = offset;
        h.sh_size = size;
        h.sh_entsize = entrySize;
        headers.push_back(h);
    };
    header(1, SHT_STRTAB, namesAt, names.size(), 0);
    for (std::size_t i = 0; i < copies; ++i) {
        header(11, SHT_NOTE, abiAt, abiNote.size(), 0);
        header(11, SHT_NOTE, abiAt + 4 * (i % 4), abiNote.size() - 4 * (i % 4), 0);
        header(25, SHT_SYMTAB, symbolsAt, symbols.size(), sizeof(Elf64_Sym));
    }
    header(33, SHT_NOTE, idAt, idNote.size(), 0);

    Elf64_Ehdr ehdr{};
    std::memcpy(ehdr.e_ident, ELFMAG, SELFMAG);
    ehdr.e_ident[EI_CLASS] = ELFCLASS64;
    ehdr.e_ident[EI_DATA] = ELFDATA2LSB;
    ehdr.e_ident[EI_VERSION] = EV_CURRENT;
    ehdr.e_type = ET_DYN;
    ehdr.e_machine = EM_X86_64;
    ehdr.e_version = EV_CURRENT;
    ehdr.e_ehsize = sizeof(Elf64_Ehdr);
    ehdr.e_shentsize = sizeof(Elf64_Shdr);
    ehdr.e_shnum = static_cast<Elf64_Half>(headers.size());
    ehdr.e_shstrndx = 1;
    ehdr.e_shoff = body.size();
    for (const Elf64_Shdr& h : headers)
        append(body, h);
    std::memcpy(body.data(), &ehdr, sizeof(ehdr));
    return body;
}

} // namespace

TEST(ElfFile, ManyHeadersOverOneTableReadItOnceAndGiveWhatOneHeaderGives)
{
    TempDir dir;
    ElfFile single;
    std::string error;
    writeBytes(dir.file("single.so"), craftedElf(1));
    ASSERT_TRUE(readElfFile(dir.file("single.so").string(), single, error)) << error;
    EXPECT_EQ(single.buildId, "1234abcd");
    ASSERT_EQ(single.symbolSizes.size(), 200u);
    EXPECT_EQ(single.symbolSizes.at(0x1000 + 0x40 * 37), 0x10u + 37);

    // 6000 headers over a symbol table of 4.8 kB and a note: read once per header, that would be
    // over 9 MB from a file of under 400 kB.
    ElfFile repeated;
    writeBytes(dir.file("repeated.so"), craftedElf(2000));
    ASSERT_TRUE(readElfFile(dir.file("repeated.so").string(), repeated, error)) << error;
    EXPECT_EQ(repeated.sections.size(), 6003u);
    EXPECT_EQ(repeated.buildId, single.buildId);
    EXPECT_EQ(repeated.symbolSizes, single.symbolSizes);
    EXPECT_LE(repeated.bytesRead, repeated.fileSize + sizeof(Elf64_Ehdr) + EI_NIDENT);
    EXPECT_EQ(repeated.bytesRead - repeated.fileSize, single.bytesRead - single.fileSize);
}
