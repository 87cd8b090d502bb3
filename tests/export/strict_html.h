// The strict check of a saved HTML export: the page goes through libxml2's HTML parser and, with
// the writer's void elements and its one named entity spelled the XML way, through the XML parser
// too, and its table must read back as the texts that were exported. Needs xmllint on the PATH.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brisel_test {

// An exported table as a reader gets it back: the header lines that were not empty, and the
// captions and cell texts as UTF-8 with every "&nbsp;" read as U+00A0.
struct ReadBack {
    int textLines;
    std::vector<std::string> captions;
    std::vector<std::vector<std::string>> rows;
};

inline const std::string NB = "\xC2\xA0";

// The HTML parser alone passes a "<" that opens no tag ("a < b") as text, so the document also goes
// through the XML parser once the writer's own void elements and its one named entity are spelled
// the XML way; escaped text reads the same either way, and any bare "<" or "&" left in a text
// stops the XML parser. Answers what is wrong, empty when nothing is.
std::vector<std::string> strictHtmlProblems(const std::filesystem::path& file, const ReadBack& expected);

} // namespace brisel_test
