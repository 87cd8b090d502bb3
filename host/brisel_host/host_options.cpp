#include "host_options.h"

#include <cwctype>
#include <optional>

#include "sova/strings.h"

namespace brisel_host {
namespace {

using SOVA_2_9::strings::utf8_to_utf16;

const std::wstring kTargetOptions = L"--function, --address, --instance or --source";

// A whole decimal number, or "0x" followed by hexadecimal digits.
bool isNumber(const std::wstring& text)
{
    std::size_t start = 0;
    bool hex = false;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        start = 2;
        hex = true;
    }
    if (start == text.size())
        return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const wint_t c = text[i];
        if (!(hex ? std::iswxdigit(c) : std::iswdigit(c)))
            return false;
    }
    return true;
}

bool isPositiveDecimal(const std::wstring& text)
{
    if (text.empty())
        return false;
    bool nonZero = false;
    for (wchar_t c : text) {
        if (!std::iswdigit(static_cast<wint_t>(c)))
            return false;
        nonZero = nonZero || c != L'0';
    }
    return nonZero;
}

// "<name>:<number>" split at the last colon (names may hold colons themselves).
bool splitAtLastColon(const std::wstring& text, std::wstring& name, std::wstring& number)
{
    const std::size_t colon = text.rfind(L':');
    if (colon == std::wstring::npos || colon == 0)
        return false;
    name = text.substr(0, colon);
    number = text.substr(colon + 1);
    return true;
}

// The text after the path's last dot, in lower case; empty when nothing comes before the dot.
std::wstring lowerExtension(const std::wstring& path)
{
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0)
        return std::wstring();
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return extension;
}

// The call-site path for a target option, or an error text.
std::optional<std::wstring> makeCallsitePath(const std::wstring& option, const std::wstring& value, std::wstring& error)
{
    std::wstring name, number;
    if (option == L"--function") {
        return L"function:" + value;
    }
    if (option == L"--instance") {
        if (!isNumber(value)) {
            error = L"--instance wants a function instance id (decimal or 0x hex), not \"" + value + L"\"";
            return std::nullopt;
        }
        return L"instance:" + value;
    }
    if (option == L"--address") {
        if (!splitAtLastColon(value, name, number) || !isNumber(number)) {
            error = L"--address wants BINARY:RVA with the address in decimal or 0x hex (e.g. hotspots:0x401a20), "
                    L"not \"" +
                    value + L"\"";
            return std::nullopt;
        }
        return L"address:" + value;
    }
    // --source
    if (!splitAtLastColon(value, name, number) || !isPositiveDecimal(number)) {
        error = L"--source wants PATH:LINE with a line number from 1 (e.g. main.cpp:48), not \"" + value + L"\"";
        return std::nullopt;
    }
    return L"source:" + value;
}

struct Parser {
    HostOptions& out;
    std::wstring& error;
    bool sawTarget = false;
    bool sawSession = false;
    bool sawViewpoint = false;
    bool sawScreenshot = false;
    bool sawExport = false;

    bool fail(const std::wstring& text)
    {
        error = text;
        return false;
    }

    // An option that takes a value; value is already non-empty.
    bool takeValue(const std::wstring& option, const std::wstring& value)
    {
        if (option == L"--function" || option == L"--address" || option == L"--instance" || option == L"--source") {
            if (sawTarget)
                return fail(L"give one target only (" + kTargetOptions + L"); " + option + L" comes after another");
            sawTarget = true;
            const std::optional<std::wstring> path = makeCallsitePath(option, value, error);
            if (!path)
                return false;
            out.callsitePath = *path;
            return true;
        }
        if (option == L"--session")
            return setOnce(sawSession, option, out.sessionFile, value);
        if (option == L"--viewpoint")
            return setOnce(sawViewpoint, option, out.viewpoint, value);
        if (option == L"--search-dir") {
            out.searchDirs.push_back(value);
            return true;
        }
        if (option == L"--export") {
            if (exportFormatOf(value) == EXPORT_NONE)
                return fail(L"--export saves CSV or HTML by the file's extension: give a file name ending in .csv, "
                            L".html or .htm, not \"" +
                            value + L"\"");
            return setOnce(sawExport, option, out.exportFile, value);
        }
        // --screenshot
        if (lowerExtension(value) != L"png")
            return fail(L"--screenshot saves a PNG: give a file name ending in .png, not \"" + value + L"\"");
        return setOnce(sawScreenshot, option, out.screenshotFile, value);
    }

    bool setOnce(bool& seen, const std::wstring& option, std::wstring& slot, const std::wstring& value)
    {
        if (seen)
            return fail(option + L" is given twice");
        seen = true;
        slot = value;
        return true;
    }

    static bool takesValue(const std::wstring& option)
    {
        for (const wchar_t* known : {L"--function", L"--address", L"--instance", L"--source", L"--session",
                                     L"--viewpoint", L"--search-dir", L"--screenshot", L"--export"})
            if (option == known)
                return true;
        return false;
    }

    bool parse(const std::vector<std::string>& args)
    {
        bool optionsEnded = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::wstring arg = utf8_to_utf16(args[i]);
            if (optionsEnded || arg.empty() || arg[0] != L'-' || arg == L"-") {
                if (!addResult(arg))
                    return false;
                continue;
            }
            if (arg == L"--") {
                optionsEnded = true;
                continue;
            }
            if (arg == L"-h" || arg == L"--help") {
                out.help = true;
                continue;
            }
            if (arg == L"--assembly") {
                out.assembly = true;
                continue;
            }
            if (arg == L"--exit-after-load") {
                out.exitAfterLoad = true;
                continue;
            }
            std::wstring option = arg;
            std::optional<std::wstring> value;
            if (const std::size_t eq = arg.find(L'='); eq != std::wstring::npos && arg.compare(0, 2, L"--") == 0) {
                option = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
            if (!takesValue(option)) {
                if (value && (option == L"--assembly" || option == L"--exit-after-load" || option == L"--help"))
                    return fail(option + L" takes no value");
                return fail(L"unknown option " + option + L" (see --help)");
            }
            if (!value) {
                if (i + 1 >= args.size())
                    return fail(option + L" needs a value");
                value = utf8_to_utf16(args[++i]);
            }
            if (value->empty())
                return fail(option + L" needs a non-empty value");
            if (!takeValue(option, *value))
                return false;
        }
        if (out.help)
            return true;
        if (out.resultDirs.empty())
            return fail(L"no result directory given (brisel-host RESULT_DIR [SECOND_RESULT_DIR] --function NAME ...)");
        return true;
    }

    bool addResult(const std::wstring& dir)
    {
        if (dir.empty())
            return fail(L"a result directory is given as empty text");
        if (out.resultDirs.size() == 2)
            return fail(L"too many result directories: at most two (two compare the results), \"" + dir +
                        L"\" is the third");
        out.resultDirs.push_back(dir);
        return true;
    }
};

} // namespace

export_format_t exportFormatOf(const std::wstring& path)
{
    const std::wstring extension = lowerExtension(path);
    if (extension == L"csv")
        return EXPORT_CSV;
    if (extension == L"html" || extension == L"htm")
        return EXPORT_HTML;
    return EXPORT_NONE;
}

bool checkCallsitePath(const std::wstring& callsitePath, std::wstring& error)
{
    // The rule of the option that makes such a path; kinds no option makes are the provider's to judge.
    const std::size_t colon = callsitePath.find(L':');
    const std::wstring kind = callsitePath.substr(0, colon);
    if (colon == std::wstring::npos ||
        (kind != L"function" && kind != L"instance" && kind != L"address" && kind != L"source"))
        return true;
    return makeCallsitePath(L"--" + kind, callsitePath.substr(colon + 1), error).has_value();
}

bool parseHostArguments(const std::vector<std::string>& args, HostOptions& out, std::wstring& error)
{
    out = HostOptions();
    error.clear();
    Parser parser{out, error};
    return parser.parse(args);
}

std::string hostUsage()
{
    return "Usage: brisel-host RESULT_DIR [SECOND_RESULT_DIR] TARGET [OPTIONS]\n"
           "Shows the source or assembly view of one target of a profiling result; with two\n"
           "results, the two are compared.\n"
           "\n"
           "TARGET, one of (or the session file's [briselPane] dataCallsitePath):\n"
           "  --function NAME        the function of that name, as the result records it\n"
           "                         (e.g. \"hotspots::spinWait(std::atomic<int> const&, int)\")\n"
           "  --address BINARY:RVA   the instruction at that relative address (decimal or 0x hex)\n"
           "  --instance ID          the function instance of that id\n"
           "  --source PATH:LINE     that line of that source file\n"
           "\n"
           "OPTIONS:\n"
           "  --session FILE         session file (default: session.ini beside the first result,\n"
           "                         else built-in defaults)\n"
           "  --viewpoint NAME       viewpoint storage of the session (default: \"default\")\n"
           "  --search-dir DIR       folder searched for sources and binaries (repeatable); a\n"
           "                         source file found nowhere is asked for in the pane, but in\n"
           "                         a run that exits by itself the view shows the text the\n"
           "                         result stores\n"
           "  --assembly             open the assembly view rather than the source view\n"
           "  --screenshot FILE.png  save a picture of the window once the pane has loaded, then exit\n"
           "  --exit-after-load      exit once the pane has loaded\n"
           "  --export FILE          save the loaded view as CSV (FILE.csv) or HTML (FILE.html),\n"
           "                         then exit\n"
           "  -h, --help             show this text\n"
           "\n"
           "Exit status: 0 done, 1 a result, session or target could not be used (or lines of the\n"
           "target lie past the end of the source file shown), 2 bad command line, 3 no display,\n"
           "4 the pane did not finish loading in time or the screenshot failed, 5 the export failed.\n";
}

} // namespace brisel_host
