// Reads the text that `objdump -h -d -l --inlines -C --no-show-raw-insn -M intel` prints for one
// program: its code sections, functions, instructions with their sizes, branch targets and labels,
// and line table. brisel-make-result turns the listing into the code part of a result as objdump
// writes it; the tests feed it saved text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel_make_result {

struct ListedInstruction {
    std::uint64_t address = 0;
    std::uint32_t size = 0;
    std::string text;                        // mnemonic and operands, branch targets by label
    std::string label;                       // the function's name at its start, ".L<n>" at a jump target
    std::optional<std::uint64_t> jumpTarget; // direct jumps and calls
    int fileIndex = -1;                      // into Listing::files; -1 without line information
    std::uint64_t line = 0;
    bool inlined = false; // its line belongs to a function inlined here (objdump -l names it)
    // The line in the function the code was compiled into: for inlined code the call site that
    // brought it there (the outermost "inlined by" of --inlines), else its own line. -1 where
    // the listing does not say (inlined code listed without --inlines).
    int outerFileIndex = -1;
    std::uint64_t outerLine = 0;
};

struct ListedFunction {
    // As objdump names it, without a symbol version ("memcpy@@GLIBC_2.14" is "memcpy") unless the
    // version tells two functions of the listing apart.
    std::string name;
    std::string section;
    std::size_t firstInstruction = 0; // in the order of forEachInstruction()
    std::size_t instructionCount = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0; // one past the last byte of its last instruction
    // Where its label stands ("1129 <name>:"), its symbol's address. Before start where its code
    // begins with zero bytes, which objdump leaves out ("...").
    std::uint64_t labelAddress = 0;
    // The part the compiler split off into cold code ("main.cold", "f(int) [clone .cold]") names
    // the function it belongs to, as an index into Listing::functions; -1 for any other.
    int partOf = -1;
    // For a function (no part): its source file (into Listing::files; -1 when unknown) and the
    // lines it spans there, its cold parts' among them.
    int sourceFileIndex = -1;
    std::uint64_t firstLine = 0;
    std::uint64_t lastLine = 0;
};

struct ListedSection {
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    bool code = true; // its flags name CODE (or the table gives none)
};

struct SpilledInstructions;

struct Listing {
    std::string programPath;               // as objdump names it in its first line
    std::vector<ListedSection> sections;   // from the section table, when the listing has one
    std::vector<ListedFunction> functions; // ascending by address, none empty
    // Ascending by address, from parseListing(). A ListingReader leaves the instructions in
    // spilled, in the order listed, for forEachInstruction().
    std::vector<ListedInstruction> instructions;
    std::vector<std::string> files; // source paths in order of first use
    std::shared_ptr<const SpilledInstructions> spilled;
};

// What the binary's own symbol tables say about its code, beside the labels of the listing.
struct CodeSymbols {
    std::string moduleName; // names code that no symbol covers: "libz.so.1+0x2a40"
    // Every defined symbol's start with the size of the function starting there (0: no size).
    std::map<std::uint64_t, std::uint64_t> sizes;
};

// Reads a listing as it comes, a piece at a time (from objdump's pipe, or a file read in blocks),
// into out. Of the instructions only the few lines read last are held: the others wait in a
// scratch file without a name (or in memory, unless spillTo() is called), so that the memory a
// listing takes is that of its functions, not of its instructions.
class ListingReader {
public:
    explicit ListingReader(Listing& out);
    ~ListingReader();
    ListingReader(const ListingReader&) = delete;
    ListingReader& operator=(const ListingReader&) = delete;

    // Before the first read(): the scratch file goes into folder. On failure error says why.
    bool spillTo(const std::filesystem::path& folder, std::string& error);
    // The next piece of the text. Answers false at the first line that cannot be read; error()
    // names it ("line 12: ...") and out is left empty.
    bool read(std::string_view piece);
    // After the last piece. With symbols, a function ends where its symbol's size says (the
    // alignment padding after it stays with it), and code past it or under a label that is no
    // symbol (objdump names such code after the nearest symbol, "exported-0xf0") becomes a
    // function of its own named after the module and its start, up to the next label. Without
    // them, a function reaches to the next label. On failure out is left empty.
    bool finish(const CodeSymbols* symbols = nullptr);
    const std::string& error() const;
    // The failure was the scratch file's (a full disk), not the listing's.
    bool scratchFailed() const;

private:
    class Parser;
    std::unique_ptr<Parser> m_parser;
};

// Reads the whole text with a ListingReader, the instructions into out.instructions. On failure
// answers false and error names the line ("line 12: ...").
bool parseListing(std::string_view text, Listing& out, std::string& error, const CodeSymbols* symbols = nullptr);

// For each function of a listing, its parts: itself first, then its cold parts in address order;
// none for a part.
std::vector<std::vector<std::size_t>> functionParts(const std::vector<ListedFunction>& functions);

// Calls onInstruction for every instruction of the listing as the result shows it: labelled,
// branches naming their target by its label, inlined code at the call site the listing names.
// Answers false when onInstruction does, or when the scratch file cannot be read (error says
// why then).
bool forEachInstruction(const Listing& listing, const std::function<bool(const ListedInstruction&)>& onInstruction,
                        std::string& error);

} // namespace brisel_make_result
