// Runs objdump on a binary for brisel-make-result, with what the binary's ELF file adds to the
// listing: the symbols' sizes and, where the binary carries no full symbol table or no lines, the
// separate debug file that the system keeps for it under its build id.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "make_result/objdump_listing.h"

namespace brisel_make_result {

struct DisassemblyTools {
    std::string objdump = "objdump";
    std::string objcopy = "objcopy";
    // Separate debug files are looked for as <folder>/.build-id/<first two hex digits of the build
    // id>/<the other digits>.debug.
    std::string debugDirectory = "/usr/lib/debug";
};

struct Disassembly {
    std::optional<CodeSymbols> symbols; // when the binary is an ELF file that could be read
    std::string debugFile;              // the separate debug file the listing was made with, if any
    std::string debugFileNote;          // why a debug file found for the binary was passed over
    // The listing failed for want of a readable binary: objdump failed on it, or it is cut off.
    // Any other failure is this machine's (a scratch file, a signal that ended objdump).
    bool binaryUnreadable = false;
};

// The objdump command line for one binary.
std::vector<std::string> objdumpArguments(const std::string& objdump, const std::string& binary);

// Lists binary, handing objdump's listing to onListing as it comes (see runProgram()). A debug
// file that cannot be used is passed over (the listing is made from the binary alone) and
// debugFileNote says why. A binary whose code sections end past the end of its file is refused.
// On failure answers false and error says why.
bool disassemble(const std::string& binary, const DisassemblyTools& tools, Disassembly& out,
                 const std::function<bool(std::string_view)>& onListing, std::string& error);

} // namespace brisel_make_result
