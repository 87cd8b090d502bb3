/*
 * Tests for the reader of objdump's Intel-syntax disassembly, which turns the text into a Listing
 * of sections, source files, functions and instructions. Text goes in either whole, through
 * parseListing, or in pieces through a ListingReader that can spill instructions to a scratch
 * file; either way the tests read the result back through forEachInstruction and the Listing's
 * fields. The helpers print each function or instruction as one text line, so a test compares
 * whole vectors of strings and a failure shows every line that differs. Bad listings must fail
 * with a message naming the line, and leave no instructions behind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "host/make_result_test_util.h"
#include "make_result/objdump_listing.h"

using namespace brisel_make_result;
using namespace brisel_test;
using Lines = std::vector<std::string>;

namespace {

// "address size text | label | jump target | file:line", with "-" for what is missing and
// "+" marking a line inlined from another function.
Lines dumpInstructions(const Listing& listing)
{
    // Lines are collected in the order forEachInstruction visits them, which the expected vectors
    // show to be address order.
    Lines lines;
    std::string error;
    // A failed walk is reported without stopping the test, with the reader's message attached; the
    // lines gathered before the failure are still returned.
    EXPECT_TRUE(forEachInstruction(
        listing,
        [&](const ListedInstruction& insn) {
            // Stream manipulators stick, so the address is printed in hex and std::dec is restored
            // before the size, giving for example "401106 3 lea eax,[rdi+rsi*1]".
            std::ostringstream line;
            line << std::hex << insn.address << std::dec << ' ' << insn.size << ' ' << insn.text << " | "
                 << (insn.label.empty() ? "-" : insn.label) << " | ";
            // A jump target is printed in hex, as objdump shows addresses, so it can be matched
            // against the address column of another line.
            if (insn.jumpTarget)
                line << std::hex << *insn.jumpTarget << std::dec;
            else
                line << '-';
            line << " | ";
            if (insn.fileIndex >= 0)
                line << std::filesystem::path(listing.files[static_cast<std::size_t>(insn.fileIndex)])
                            .filename()
                            .string()
                     << ':' << insn.line << (insn.inlined ? "+" : "");
            else
                line << '-';
            lines.push_back(line.str());
            // The callback returns true for every instruction; no test ends the walk early.
            return true;
        },
        error))
        << error;
    return lines;
}

// Each function prints as "section name [start, end) count", a half-open byte range in hex
// followed by its number of instructions in decimal.
Lines dumpFunctions(const Listing& listing)
{
    Lines lines;
    for (const ListedFunction& f : listing.functions) {
        // snprintf cuts a line longer than the buffer rather than writing past it; the names used
        // here all fit.
        char line[200];
        std::snprintf(line, sizeof(line), "%s %s [%llx, %llx) %zu", f.section.c_str(), f.name.c_str(),
                      static_cast<unsigned long long>(f.start), static_cast<unsigned long long>(f.end),
                      f.instructionCount);
        lines.push_back(line);
    }
    return lines;
}

// A parse failure is recorded as a non-fatal expectation with the parser's message, and whatever
// the listing then holds is still returned.
Listing parseOrFail(const std::string& text)
{
    Listing listing;
    std::string error;
    EXPECT_TRUE(parseListing(text, listing, error)) << error;
    return listing;
}

// A listing of one-instruction functions of these names, 16 bytes apart in name order.
Listing listingOfFunctions(const std::vector<std::string>& names)
{
    // Only a section heading, function headers and instruction lines are written, the least a
    // listing needs to parse.
    std::string text = "Disassembly of section .text:\n";
    std::uint64_t address = 0x1000;
    for (const std::string& name : names) {
        char line[200];
        // For "f" at 0x1000 this writes "0000000000001000 <f>:" and "    1000:\tret": the header
        // has sixteen hex digits, and the instruction line has the tab that separates address from
        // text.
        std::snprintf(line, sizeof(line), "%016llx <%s>:\n    %llx:\tret\n", static_cast<unsigned long long>(address),
                      name.c_str(), static_cast<unsigned long long>(address));
        text += line;
        // Each ret takes one byte and the next function starts 16 bytes on, so the names keep
        // their order in address order.
        address += 0x10;
    }
    return parseOrFail(text);
}

} // namespace

TEST(ObjdumpListing, ReadsFunctionsSectionsAndFilesOfASavedListing)
{
    // The saved listing is read as bytes from the test data folder, then parsed whole.
    const Listing listing = parseOrFail(readBytes(makeResultData("kernels.objdump")));
    EXPECT_EQ(listing.programPath, "kernels");
    // The .text section is the second of the three in the section table; its address and size come
    // from that table.
    ASSERT_EQ(listing.sections.size(), 3u);
    EXPECT_EQ(listing.sections[1].name, ".text");
    EXPECT_EQ(listing.sections[1].address, 0x401020u);
    EXPECT_EQ(listing.sections[1].size, 0x14du);
    EXPECT_EQ(listing.files, Lines{"/src/demo/kernels.c"});
    // Ends come from the last instruction's size: _init's ret at 401016 is one byte, so _init ends
    // at 401017.
    EXPECT_EQ(dumpFunctions(listing), (Lines{
                                          ".init _init [401000, 401017) 7",
                                          ".text frame_dummy [401100, 401106) 2",
                                          ".text add [401106, 40110a) 2",
                                          ".text spin [40110a, 401111) 4",
                                          ".text sum [401111, 401143) 20",
                                          ".text main [401143, 40116d) 9",
                                          ".fini _fini [401170, 401179) 3",
                                      }));
}

TEST(ObjdumpListing, ReadsEveryInstructionWithSizeLabelTargetAndLine)
{
    const Listing listing = parseOrFail(readBytes(makeResultData("kernels.objdump")));
    // Sizes come from the next address, and at a section's end from the section table. Jump
    // targets inside functions get labels; branches name their target by its label, unless the
    // target is not in the listing (frame_dummy's jump).
    EXPECT_EQ(dumpInstructions(listing),
              (Lines{
                  "401000 4 sub rsp,0x8 | _init | - | -",
                  "401004 7 mov rax,QWORD PTR [rip+0x2fd5] # 403fe0 <__gmon_start__@Base> | - | - | -",
                  "40100b 3 test rax,rax | - | - | -",
                  "40100e 2 je .L1 | - | 401012 | -",
                  "401010 2 call rax | - | - | -",
                  "401012 4 add rsp,0x8 | .L1 | - | -",
                  "401016 1 ret | - | - | -",
                  "401100 4 endbr64 | frame_dummy | - | -",
                  "401104 2 jmp 401090 <register_tm_clones> | - | 401090 | -",
                  "401106 3 lea eax,[rdi+rsi*1] | add | - | kernels.c:4",
                  "401109 1 ret | - | - | kernels.c:5",
                  "40110a 2 mov eax,DWORD PTR [rdi] | spin | - | kernels.c:9",
                  "40110c 2 test eax,eax | - | - | kernels.c:9",
                  "40110e 2 je spin | - | 40110a | kernels.c:9",
                  "401110 1 ret | - | - | kernels.c:11",
                  "401111 2 test esi,esi | sum | - | kernels.c:16",
                  "401113 2 jle .L3 | - | 40113b | kernels.c:16",
                  "401115 1 push rbp | - | - | kernels.c:14",
                  "401116 1 push rbx | - | - | kernels.c:14",
                  "401117 3 mov rbx,rdi | - | - | kernels.c:14",
                  "40111a 3 movsxd rsi,esi | - | - | kernels.c:14",
                  "40111d 4 lea rbp,[rdi+rsi*4] | - | - | kernels.c:14",
                  "401121 5 mov edi,0x0 | - | - | kernels.c:15",
                  "401126 2 mov esi,DWORD PTR [rbx] | .L2 | - | kernels.c:17",
                  "401128 5 call add | - | 401106 | kernels.c:17",
                  "40112d 2 mov edi,eax | - | - | kernels.c:17",
                  "40112f 4 add rbx,0x4 | - | - | kernels.c:16",
                  "401133 3 cmp rbx,rbp | - | - | kernels.c:16",
                  "401136 2 jne .L2 | - | 401126 | kernels.c:16",
                  "401138 1 pop rbx | - | - | kernels.c:19",
                  "401139 1 pop rbp | - | - | kernels.c:19",
                  "40113a 1 ret | - | - | kernels.c:19",
                  "40113b 5 mov edi,0x0 | .L3 | - | kernels.c:15",
                  "401140 2 mov eax,edi | - | - | kernels.c:19",
                  "401142 1 ret | - | - | kernels.c:19",
                  "401143 4 sub rsp,0x10 | main | - | kernels.c:22",
                  "401147 8 mov DWORD PTR [rsp+0xc],0x1 | - | - | kernels.c:24",
                  "40114f 5 lea rdi,[rsp+0xc] | - | - | kernels.c:25",
                  "401154 5 call spin | - | 40110a | kernels.c:25",
                  "401159 5 mov esi,0x3 | - | - | kernels.c:26",
                  "40115e 5 mov edi,0x402008 | - | - | kernels.c:26",
                  "401163 5 call sum | - | 401111 | kernels.c:26",
                  "401168 4 add rsp,0x10 | - | - | kernels.c:27",
                  "40116c 1 ret | - | - | kernels.c:27",
                  "401170 4 sub rsp,0x8 | _fini | - | -",
                  "401174 4 add rsp,0x8 | - | - | -",
                  "401178 1 ret | - | - | -",
              }));
}

// The expected rows below trace the rules: mov at 1000 is two bytes because the next address is
// 1002, the ret before "..." is given 15 bytes, and the nop, last in its section, one.
TEST(ObjdumpListing, MarksLinesOfInlinedFunctionsAndSizesWithoutASectionTable)
{
    // No section table: the section's last instruction counts one byte. A run of zero bytes
    // that objdump left out ("...") bounds the instruction before it by the longest x86 length.
    const Listing listing = parseOrFail("Disassembly of section .text:\n"
                                        "\n"
                                        "0000000000001000 <wait(int const&)>:\n"
                                        "std::atomic<int>::load() const:\n"
                                        "/usr/include/atomic:10\n"
                                        "    1000:\tmov    eax,DWORD PTR [rdi]\n"
                                        "wait(int const&):\n"
                                        "/src/wait.cpp:3 (discriminator 2)\n"
                                        "    1002:\tret\n"
                                        "\t...\n"
                                        "\n"
                                        "0000000000001040 <f>:\n"
                                        "f():\n"
                                        "    1040:\tnop\n");
    // The mov is marked inlined ("+") because its line comes under another function's name,
    // std::atomic<int>::load; f's nop shows "-" because no file and line follow "f():".
    EXPECT_EQ(dumpInstructions(listing), (Lines{
                                             "1000 2 mov eax,DWORD PTR [rdi] | wait(int const&) | - | atomic:10+",
                                             "1002 15 ret | - | - | wait.cpp:3",
                                             "1040 1 nop | f | - | -",
                                         }));
}

TEST(ObjdumpListing, BadListingsNameTheLine)
{
    const std::string header = "Disassembly of section .text:\n0000000000001000 <f>:\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // Each case pairs a broken text with the exact message expected, including the line number and
    // the quoted line.
    const Case cases[] = {
        {header + "    1000:\tret\nthis is no listing\n",
         "line 4: not a line of an objdump listing: \"this is no listing\""},
        {header + "    1000:\t55                   \tpush   rbp\n",
         "line 3: the listing shows instruction bytes; make it with --no-show-raw-insn"},
        {header + "    1000:\n", "line 3: an instruction without text"},
        {header + "    1000:\tnop\n    1000:\tnop\n", "line 4: instruction addresses do not ascend"},
        {"    1000:\tret\n", "line 1: an instruction outside any function"},
        {"Sections:\nIdx Name Size\n  bogus row\n", "line 3: not a line of the section table: \"bogus row\""},
        {"\nkernels:     file format elf64-x86-64\n\n", "the listing holds no instructions"},
        // objdump ends every line: one without its end was cut, maybe inside its operands.
        {header + "    1000:\tcall",
         "line 3: the listing ends inside this line, which has no line feed: it is cut off"},
        {header + "    1000:\tret\r",
         "line 3: the listing ends inside this line, which has no line feed: it is cut off"},
        // A line quoted in a message is cut to a readable length.
        {header + "    1000:\tret\n" + std::string(300, 'x') + "\n",
         "line 4: not a line of an objdump listing: \"" + std::string(80, 'x') + "...\""},
        // objdump -D disassembles data sections too; the section table tells them apart.
        {"Sections:\nIdx Name          Size      VMA               LMA               File off  Algn\n"
         "  0 .interp       0000001c  0000000000000318  0000000000000318  00000318  2**0\n"
         "                  CONTENTS, ALLOC, LOAD, READONLY, DATA\n"
         "\nDisassembly of section .interp:\n\n0000000000000318 <.interp>:\n 318:\t(bad)\n",
         "line 6: section .interp holds data, not code: the listing disassembles every section, as objdump -D "
         "does; make it with objdump -d"},
        {"Disassembly of section .comment:\n0000000000000000 <.comment>:\n   0:\tnop\n   1:\tnop\n"
         "Disassembly of section .debug_str:\n0000000000000000 <.debug_str>:\n   0:\tnop\n",
         "line 7: this instruction overlaps the one before it (a listing made with objdump -D, which "
         "disassembles data as well, does that: make it with objdump -d)"},
    };
    // Every failure must also leave the listing's instructions empty, so a caller never sees a
    // half-read listing.
    for (const Case& c : cases) {
        Listing listing;
        std::string error;
        EXPECT_FALSE(parseListing(c.text, listing, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(listing.instructions.empty());
    }
}

TEST(ObjdumpListing, NamesLoseTheirSymbolVersionUnlessItTellsTwoFunctionsApart)
{
    // Dropping a symbol version would give some of these functions one name, which the expected
    // names below must avoid.
    const Listing listing = listingOfFunctions({
        "puts@plt",
        "memcpy@GLIBC_2.2.5",
        "memcpy@@GLIBC_2.14",
        "sqlite3VdbeExec@@Base",
        "abort@@GLIBC_2.2.5-0x1f",
        "abort@@GLIBC_2.2.5",
        "dup@GLIBC_2.2.5",
        "dup@GLIBC_2.3",
        "kept",
        "kept@@V_1",
        "trail@",
        "*ABS*+0x9f550@plt",
    });
    Lines got;
    for (const ListedFunction& f : listing.functions)
        got.push_back(f.name);
    EXPECT_EQ(got, (Lines{"puts@plt", "memcpy@GLIBC_2.2.5", "memcpy", "sqlite3VdbeExec", "abort-0x1f", "abort",
                          "dup@GLIBC_2.2.5", "dup@GLIBC_2.3", "kept", "kept@@V_1", "trail@", "*ABS*+0x9f550@plt"}));
}

TEST(ObjdumpListing, ColdPartsNameTheFunctionTheyWereSplitFrom)
{
    // The cold parts come first, ahead of the functions they belong to, so owners are also found
    // at later addresses.
    const Listing listing = listingOfFunctions({
        "main.cold",
        "f(int) [clone .cold]",
        "g.part.0.cold.1",
        "h(int) [clone .part.0] [clone .cold]",
        "orphan.cold",
        "coldness",
        "f(long) [clone .coldish]",
        "main",
        "f(int)",
        "g.part.0",
        "h(int) [clone .part.0]",
    });
    Lines got;
    // partOf is an index into listing.functions, negative for a function that is no part of
    // another.
    for (const ListedFunction& f : listing.functions)
        got.push_back(f.name + " -> " +
                      (f.partOf >= 0 ? listing.functions[static_cast<std::size_t>(f.partOf)].name : "-"));
    // Both ".cold" suffixes and "[clone .cold]" point to the name before them, and
    // "g.part.0.cold.1" to "g.part.0". orphan.cold has no function of its owner's name, and
    // "coldness" and ".coldish" are not cold parts at all.
    EXPECT_EQ(got, (Lines{"main.cold -> main", "f(int) [clone .cold] -> f(int)", "g.part.0.cold.1 -> g.part.0",
                          "h(int) [clone .part.0] [clone .cold] -> h(int) [clone .part.0]", "orphan.cold -> -",
                          "coldness -> -", "f(long) [clone .coldish] -> -", "main -> -", "f(int) -> -", "g.part.0 -> -",
                          "h(int) [clone .part.0] -> -"}));
}

TEST(ObjdumpListing, AColdPartJoinsTheNearestOfTheFunctionsOfItsOwnersName)
{
    // Two functions of one name (local functions of two source files): the cold part belongs to
    // the one it lies nearer to, before it or after it.
    struct Case {
        std::vector<std::string> names;
        std::size_t cold, owner;
    };
    // In the first case f.cold at index 2 lies two functions after f at 0 and three before f at 5,
    // so index 0 owns it; in the second, f at 4 is next to it. In the last case the two f(int) lie
    // one function either side and the one before wins; the plain "f"s do not count, since the
    // owner's name is "f(int)".
    const Case cases[] = {
        {{"f", "g", "f.cold", "h", "i", "f"}, 2, 0},
        {{"f", "g", "h", "f.cold", "f"}, 3, 4},
        {{"f", "f.cold", "g", "f"}, 1, 0},
        {{"f", "g", "f", "f(int)", "f(int) [clone .cold]", "f(int)"}, 4, 3},
    };
    for (const Case& c : cases) {
        const Listing listing = listingOfFunctions(c.names);
        // Checking the count first makes sure no name was merged or dropped before the cases index
        // functions by position.
        ASSERT_EQ(listing.functions.size(), c.names.size());
        EXPECT_EQ(listing.functions[c.cold].partOf, static_cast<int>(c.owner)) << c.names[c.cold];
    }
}

TEST(ObjdumpListing, InlinedCodeCountsAtItsOutermostCallSite)
{
    // With --inlines objdump names every call site of inlined code, innermost first; code under
    // no "inlined by" is the function's own, whatever name objdump printed above it.
    const Listing listing = parseOrFail("Disassembly of section .text:\n"
                                        "\n"
                                        "0000000000001000 <void sort<int>(int*, int*)>:\n"
                                        "swap():\n"
                                        "/usr/include/move.h:20\n"
                                        "inlined by /usr/include/algo.h:7 (_Z4swapRiS_)\n"
                                        "inlined by /src/sort.cpp:12 (_Z4sortIiEvPT_S1_)\n"
                                        "    1000:\tmov    eax,DWORD PTR [rdi]\n"
                                        "inlined by /usr/include/algo.h:7 (_Z4swapRiS_)\n"
                                        "inlined by /src/sort.cpp:12 (_Z4sortIiEvPT_S1_)\n"
                                        "    1002:\tmov    edx,DWORD PTR [rsi]\n"
                                        "sort<int>():\n"
                                        "/src/sort.cpp:13 (discriminator 1)\n"
                                        "    1004:\tadd    rdi,0x4\n"
                                        "less():\n"
                                        "/src/sort.cpp:3\n"
                                        "inlined by /src/sort.cpp:14 (_Z4sortIiEvPT_S1_)\n"
                                        "    1008:\tcmp    rdi,rsi\n"
                                        "sort<int>():\n"
                                        "/src/sort.cpp:15\n"
                                        "    100b:\tret\n");
    // outerFileIndex and outerLine give the outermost call site that the inlined code counts at.
    Lines got;
    for (const ListedInstruction& insn : listing.instructions)
        got.push_back(
            std::filesystem::path(listing.files[static_cast<std::size_t>(insn.fileIndex)]).filename().string() + ":" +
            std::to_string(insn.line) + (insn.inlined ? "+" : "") + " at " +
            std::filesystem::path(listing.files[static_cast<std::size_t>(insn.outerFileIndex)]).filename().string() +
            ":" + std::to_string(insn.outerLine));
    // The first two instructions take their outer site from the last "inlined by" line,
    // sort.cpp:12. The add at 1004 is sort's own code, so it counts at its own line, and less's
    // cmp counts at sort.cpp:14.
    EXPECT_EQ(got, (Lines{"move.h:20+ at sort.cpp:12", "move.h:20+ at sort.cpp:12", "sort.cpp:13 at sort.cpp:13",
                          "sort.cpp:3+ at sort.cpp:14", "sort.cpp:15 at sort.cpp:15"}));

    // Without --inlines the call site of inlined code is not known.
    const Listing plain = parseOrFail("Disassembly of section .text:\n"
                                      "0000000000001000 <f>:\n"
                                      "g():\n"
                                      "/src/g.h:3\n"
                                      "    1000:\tnop\n"
                                      "f():\n"
                                      "/src/f.c:8\n"
                                      "    1001:\tret\n");
    ASSERT_EQ(plain.instructions.size(), 2u);
    // The nop under g() is inlined but has no "inlined by" line, so its outer file is -1.
    EXPECT_EQ(plain.instructions[0].outerFileIndex, -1);
    // Code of the function's own counts at its own file and line.
    EXPECT_EQ(plain.instructions[1].outerFileIndex, plain.instructions[1].fileIndex);
    EXPECT_EQ(plain.instructions[1].outerLine, 8u);
}

TEST(ObjdumpListing, SymbolSizesEndFunctionsAndCodeNoSymbolCoversIsNamedByItsPlace)
{
    const std::string text = "Disassembly of section .plt:\n"
                             "0000000000001000 <puts@plt-0x10>:\n"
                             "    1000:\tpush   QWORD PTR [rip+0x2fe2]\n"
                             "0000000000001010 <puts@plt>:\n"
                             "    1010:\tjmp    QWORD PTR [rip+0x2fe2]\n"
                             "Disassembly of section .text:\n"
                             "0000000000001040 <first-0x20>:\n"
                             "    1040:\tpush   rbx\n"
                             "    1041:\tret\n"
                             "0000000000001060 <first>:\n"
                             "    1060:\tlea    eax,[rdi+0x1]\n"
                             "    1063:\tret\n"
                             "    1064:\tdata16 cs nop WORD PTR [rax+rax*1+0x0]\n"
                             "    106f:\tnop\n"
                             "    1070:\ttest   edi,edi\n"
                             "    1072:\tjne    1070 <first+0x10>\n"
                             "    1074:\tret\n"
                             "    1075:\txchg   ax,ax\n"
                             "0000000000001080 <second>:\n"
                             "    1080:\tmov    eax,edi\n"
                             "    1082:\tret\n"
                             "    1083:\tint3\n"
                             "0000000000001090 <unsized>:\n"
                             "    1090:\tnop\n"
                             "    1091:\tret\n"
                             "    1092:\tmov    eax,0x1\n"
                             "    1097:\tret\n";
    // moduleName names code that no symbol covers, and sizes map a symbol's start address to its
    // size in bytes.
    CodeSymbols symbols;
    symbols.moduleName = "libdemo.so.1";
    // first's 4 bytes end it at 1064, second's 3 bytes at 1083, and unsized's size of 0 sets no
    // end.
    symbols.sizes = {{0x1060, 4}, {0x1080, 3}, {0x1090, 0}};
    Listing listing;
    std::string error;
    // Passing the symbols switches on the rules the expected functions below show.
    ASSERT_TRUE(parseListing(text, listing, error, &symbols)) << error;
    // The stubs keep objdump's names; padding stays with the function before it; the code past
    // first's end up to the next symbol is a function of its own, named by where it starts.
    EXPECT_EQ(dumpFunctions(listing), (Lines{
                                          ".plt puts@plt-0x10 [1000, 100f) 1",
                                          ".plt puts@plt [1010, 1011) 1",
                                          ".text libdemo.so.1+0x1040 [1040, 1050) 2",
                                          ".text first [1060, 1070) 4",
                                          ".text libdemo.so.1+0x1070 [1070, 1080) 4",
                                          ".text second [1080, 1090) 3",
                                          ".text unsized [1090, 1098) 4",
                                      }));
    // The new function's start is labelled with its name, and jumps to it name it.
    EXPECT_EQ(listing.instructions[8].label, "libdemo.so.1+0x1070");
    // objdump's "1070 <first+0x10>" is rewritten to the new function's name.
    EXPECT_EQ(listing.instructions[9].text, "jne libdemo.so.1+0x1070");

    // Without symbols the labels alone divide the code, as objdump names them.
    const Listing plain = parseOrFail(text);
    // Without sizes no code is split off, so first runs on to second's start at 1080.
    EXPECT_EQ(plain.functions[2].name, "first-0x20");
    EXPECT_EQ(plain.functions[3].name, "first");
    EXPECT_EQ(plain.functions[3].end, 0x1080u);
}

TEST(ObjdumpListing, SectionsListedOutOfAddressOrderComeInAddressOrder)
{
    const Listing listing = parseOrFail("Disassembly of section .text:\n"
                                        "0000000000002000 <main>:\n"
                                        "    2000:\tjmp    1000 <early>\n"
                                        "    2002:\tret\n"
                                        "Disassembly of section .init:\n"
                                        "0000000000001000 <early>:\n"
                                        "    1000:\tnop\n"
                                        "    1001:\tret\n");
    // Functions and instructions are ordered by address, not by where their section appears in the
    // text.
    EXPECT_EQ(dumpFunctions(listing), (Lines{".init early [1000, 1002) 2", ".text main [2000, 2003) 2"}));
    // main's jump to early, listed earlier in the text, still resolves to early's address.
    EXPECT_EQ(dumpInstructions(listing), (Lines{"1000 1 nop | early | - | -", "1001 1 ret | - | - | -",
                                                "2000 2 jmp early | main | 1000 | -", "2002 1 ret | - | - | -"}));
}

TEST(ObjdumpListing, AListingReadInPiecesIsTheListingReadWhole)
{
    // Lines cut anywhere, "\r\n" between its two characters too; the instructions wait in a
    // scratch file and come back as a listing read whole has them.
    const std::string lf = readBytes(makeResultData("kernels.objdump"));
    // The same listing with "\r\n" line ends must read the same.
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {lf, crlf}) {
        const Listing whole = parseOrFail(text);
        // A piece of one byte splits every "\r\n" between its two characters.
        for (std::size_t piece : {1, 2, 3, 7, 64, 4096}) {
            // Each read gets its own scratch folder, so one read's spill cannot affect the next.
            TempDir scratch;
            Listing listing;
            ListingReader reader(listing);
            std::string error;
            // The spill is set up before any text is read.
            ASSERT_TRUE(reader.spillTo(scratch.path(), error)) << error;
            for (std::size_t at = 0; at < text.size(); at += piece)
                ASSERT_TRUE(reader.read(std::string_view(text).substr(at, piece))) << reader.error();
            // finish reads the last part of the text; a final line without a line feed would fail
            // here.
            ASSERT_TRUE(reader.finish()) << reader.error();
            // The spilled instructions are not in listing.instructions, yet forEachInstruction
            // below still yields them all.
            EXPECT_TRUE(listing.instructions.empty());
            // The folder has no entries, so the scratch file has no name there.
            EXPECT_EQ(entriesOf(scratch.path()), Lines{}) << "the scratch file has no name";
            EXPECT_EQ(dumpInstructions(listing), dumpInstructions(whole)) << piece;
            EXPECT_EQ(dumpFunctions(listing), dumpFunctions(whole)) << piece;
            EXPECT_EQ(listing.files, whole.files);
            EXPECT_EQ(listing.programPath, whole.programPath);
        }
    }
}
