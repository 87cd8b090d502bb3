// Reads what brisel-make-result needs from a binary beside objdump's listing of it: its build id
// (which names its separate debug file), where its symbols start and how long its functions are,
// and where its code sections lie in the file (to copy them into a debug file that holds none).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brisel_make_result {

struct ElfSection {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint64_t fileOffset = 0;
    bool hasBytes = false; // its bytes are in the file (a debug file keeps only the headers of code)
    bool code = false;
};

struct ElfFile {
    std::string buildId; // lower-case hexadecimal; empty when the file has none
    std::vector<ElfSection> sections;
    bool hasSymbolTable = false; // the full one (.symtab), not only the dynamic one
    // Its symbol table names static functions too: the file was not stripped of them (as strip
    // --strip-all, --strip-unneeded and --discard-all do).
    bool hasLocalFunctions = false;
    bool hasLineTable = false;   // .debug_line
    // Every defined symbol's start with the size of the longest function starting there (0 for
    // a symbol that is no function or whose table gives no size), from .symtab and .dynsym.
    std::map<std::uint64_t, std::uint64_t> symbolSizes;
    std::uint64_t fileSize = 0;
    // The bytes read for the headers, notes and tables. However many section headers name one
    // part of the file, it is read once, so this stays within a few times fileSize.
    std::uint64_t bytesRead = 0;
};

// Every defined symbol's name, as the symbol tables hold it (mangled, "@VERSION" where a version
// is part of it), with the addresses it stands at.
using SymbolAddresses = std::map<std::string, std::vector<std::uint64_t>, std::less<>>;

// Reads the ELF headers, notes and symbol tables of path (32 or 64 bits, in this machine's byte
// order), and with names the symbols' names. A name longer than any real symbol's is left out;
// names that would take more than a few times the file's size (a crafted string table, whose
// names all run into each other) are left out all. What is not a regular file is not read, nor
// waited for. On failure answers false and error says why.
bool readElfFile(const std::string& path, ElfFile& out, std::string& error, SymbolAddresses* names = nullptr);

// Opens path for reading where it is a regular file, without waiting for what is no regular file
// (a FIFO put there since it was looked at waits for a writer when opened). Answers the open file,
// or -1 with error saying why ("cannot read P", "P is not a regular file"); with size, the file's
// size too.
int openRegularFile(const std::string& path, std::string& error, std::uint64_t* size = nullptr);

// Reads size bytes at offset of the open file fd; false where the file ends before them.
bool readAt(int fd, std::uint64_t offset, char* bytes, std::size_t size);

// An address or a size as messages about sections give it: "0x1c3".
std::string hexNumber(std::uint64_t value);

// What a message says of a code section (name, size bytes at address) whose like in another file
// lies elsewhere, or is missing there (like null): "its code section .text (0x1c3 bytes at
// 0x1040) is 0x1cb bytes at 0x1040 there".
std::string codeSectionElsewhere(const std::string& name, std::uint64_t size, std::uint64_t address,
                                 const ElfSection* like);

} // namespace brisel_make_result
