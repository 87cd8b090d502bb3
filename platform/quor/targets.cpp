/*
 * Turns call-site paths such as "function:main", "instance:12", "address:app:0x1000" or
 * "source:src/a.c:42" into targets over one result. parseCallsitePath splits the text into a
 * CallsitePath, resolveTarget looks it up in the result to fill a TargetInfo, and TargetImpl
 * answers the ITarget queries from that info, making location, function, range and file objects on
 * each call. A TargetImpl given a filter name records its scope in a process-wide registry under
 * that name for its lifetime, where findSelection finds it by name and result. Every registry
 * access takes one mutex.
 */
#include <algorithm>
#include <cwchar>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "quor/query.h"
#include "quor/source_paths.h"
#include "quor/targets_impl.h"
#include "tarn/result.h"

namespace quor4_2::detail {

using namespace tarn_1_18;

namespace {

// Decimal or "0x" hexadecimal digits only: no sign, no blanks, nothing after the number.
bool parseNumber(const std::wstring& text, std::uint64_t& out)
{
    // For "0x1F", base becomes 16 and the digits start at index 2, giving 31. "0x" alone has only
    // two characters, stays base 10 and fails on the 'x'.
    int base = 10;
    std::size_t start = 0;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        base = 16;
        start = 2;
    }
    // Empty text, and a prefix with no digits after it, are not numbers.
    if (start >= text.size())
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const wchar_t c = text[i];
        int digit = -1;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        if (digit < 0)
            return false;
        // Rejects a digit that would carry value * base + digit past 2^64 - 1, before the
        // multiplication can wrap.
        if (value > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(digit)) / std::uint64_t(base))
            return false;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
    }
    out = value;
    return true;
}

// "<text>:<number>" with the number after the last ":".
bool splitLastNumber(const std::wstring& text, std::wstring& head, std::uint64_t& number)
{
    // The last colon, so a head that holds colons of its own survives: "a:b:12" gives head "a:b"
    // and number 12.
    const std::size_t colon = text.rfind(L':');
    // A colon at the start would leave an empty head.
    if (colon == std::wstring::npos || colon == 0)
        return false;
    head = text.substr(0, colon);
    // head is written even when the number then fails to parse.
    return parseNumber(text.substr(colon + 1), number);
}

} // namespace

int fromEngineStatus(status_t status)
{
    if (status == TN_OK)
        return QR_OK;
    if (status == TN_CANCELLED)
        return QR_CANCELLED;
    if (status == TN_NOT_FOUND)
        return QR_TARGET_NOT_FOUND;
    // A damaged file is the user's to mend (make the result again): it keeps a code of its own.
    if (status == TN_CORRUPT)
        return QR_RESULT_DAMAGED;
    // Every other engine status falls in with the general engine error.
    return QR_ENGINE_ERROR;
}

CodeRange wholeModule(std::int64_t moduleId)
{
    // Starts at address 0 and reaches the largest signed 64-bit value, so every address of the
    // module falls inside.
    return {moduleId, 0, std::uint64_t(std::numeric_limits<std::int64_t>::max())};
}

int parseCallsitePath(const std::wstring& text, CallsitePath& out)
{
    // The first colon ends the kind; later colons stay in the rest for splitLastNumber.
    const std::size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return QR_BAD_CALLSITE_PATH;
    const std::wstring kind = text.substr(0, colon);
    const std::wstring rest = text.substr(colon + 1);
    CallsitePath path;
    if (kind == L"function") {
        path.kind = CK_FUNCTION;
        path.name = rest;
        // A bare "function:" names nothing.
        if (rest.empty())
            return QR_BAD_CALLSITE_PATH;
    } else if (kind == L"instance") {
        path.kind = CK_INSTANCE;
        if (!parseNumber(rest, path.number))
            return QR_BAD_CALLSITE_PATH;
    } else if (kind == L"address" || kind == L"source") {
        path.kind = kind == L"address" ? CK_ADDRESS : CK_SOURCE;
        if (!splitLastNumber(rest, path.name, path.number))
            return QR_BAD_CALLSITE_PATH;
    } else {
        return QR_BAD_CALLSITE_PATH;
    }
    // out is written only on success; a failed parse leaves it as it was.
    out = path;
    return QR_OK;
}

namespace {

const Module* findModuleByName(const Result& result, const std::wstring& name)
{
    // The first module whose name matches exactly wins.
    for (const Module& m : result.getModules())
        if (m.name == name)
            return &m;
    return nullptr;
}

// The recorded path, or else the one file whose name it is or, for a relative path, whose
// recorded path ends in its parts (two results that keep one file in different folders are
// compared through the tail their paths share).
const SourceFile* findSourceFile(const Result& result, const std::wstring& path)
{
    if (const SourceFile* file = result.findSourceFileByPath(path))
        return file;
    // An absolute path gets an empty tail, which endsInTail never matches, so beyond its exact
    // recorded path it matches only by file name.
    const bool relative = !path.empty() && path.front() != L'/';
    const std::vector<std::string> tail = relative ? sourcePathTail(path) : std::vector<std::string>();
    const SourceFile* found = nullptr;
    for (const SourceFile& f : result.getSourceFiles()) {
        if (f.name == path || endsInTail(f.path, tail)) {
            // A second match makes the path ambiguous, and ambiguity reads as not found.
            if (found)
                return nullptr;
            found = &f;
        }
    }
    return found;
}

int fillInstanceFacts(const Result& result, const FunctionInstance& instance, TargetInfo& out)
{
    out.instance = instance;
    // Module and source file are filled only when the result knows them; a source file id of 0 is
    // skipped as none.
    if (const Module* module = result.findModule(instance.moduleId))
        out.module = *module;
    if (instance.function.sourceFileId != 0)
        if (const SourceFile* file = result.findSourceFile(instance.function.sourceFileId))
            out.sourceFile = *file;
    return QR_OK;
}

} // namespace

int resolveTarget(const Result& result, const CallsitePath& path, TargetInfo& out, const cancel_check_t& cancel)
{
    // Filled locally and moved into out only at the end, so a failure leaves out untouched.
    TargetInfo info;
    info.result = &result;
    switch (path.kind) {
    case CK_FUNCTION: {
        std::vector<FunctionInstance> instances;
        const int code = fromEngineStatus(result.findFunctionInstances(path.name, instances, cancel));
        if (code != QR_OK)
            return code;
        if (instances.empty())
            return QR_TARGET_NOT_FOUND;
        info.type = kFunctionInstanceTargetType;
        // Of several instances of the name, the first one in the engine's list becomes the target.
        fillInstanceFacts(result, instances.front(), info);
        // The target's address is the start of the instance's first code range; with no ranges it
        // has none.
        if (!instances.front().ranges.empty())
            info.address = instances.front().ranges.front().start;
        break;
    }
    case CK_INSTANCE: {
        // Ids above the signed 64-bit range cannot exist, so they are not found rather than
        // wrapped negative.
        if (path.number > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return QR_TARGET_NOT_FOUND;
        FunctionInstance instance;
        const int code = fromEngineStatus(result.getFunctionInstance(std::int64_t(path.number), instance));
        if (code != QR_OK)
            return code;
        info.type = kFunctionInstanceTargetType;
        fillInstanceFacts(result, instance, info);
        if (!instance.ranges.empty())
            info.address = instance.ranges.front().start;
        break;
    }
    case CK_ADDRESS: {
        const Module* module = findModuleByName(result, path.name);
        if (!module)
            return QR_TARGET_NOT_FOUND;
        info.type = kCodeLocationTargetType;
        info.module = *module;
        // The address is kept even when no function instance contains it; TN_NOT_FOUND below still
        // resolves.
        info.address = path.number;
        FunctionInstance instance;
        const status_t status = result.findFunctionInstanceAt(module->id, path.number, instance);
        if (status == TN_OK) {
            fillInstanceFacts(result, instance, info);
            // The instruction that holds the address gives the source line.
            for (const CodeRange& range : instance.ranges) {
                // Only the range holding the address is read for instructions.
                if (!range.contains(path.number))
                    continue;
                std::vector<Instruction> instructions;
                const int code = fromEngineStatus(result.getInstructions(range, instructions, cancel));
                if (code != QR_OK)
                    return code;
                // A zero-size instruction counts as one byte. Only lines in the instance's own
                // source file are taken, and a later matching instruction overrides an earlier
                // one.
                for (const Instruction& insn : instructions)
                    if (path.number >= insn.rva && path.number < insn.rva + std::max<std::uint32_t>(insn.size, 1) &&
                        insn.line != 0 && info.sourceFile && insn.sourceFileId == info.sourceFile->id)
                        info.line = insn.line;
            }
        } else if (status != TN_NOT_FOUND) {
            return fromEngineStatus(status);
        }
        break;
    }
    case CK_SOURCE: {
        const SourceFile* file = findSourceFile(result, path.name);
        if (!file)
            return QR_TARGET_NOT_FOUND;
        info.type = kSourceLocationTargetType;
        info.sourceFile = *file;
        info.line = path.number;
        // The function instance whose code lies nearest at or above the line: the instruction of
        // this file with the greatest line not past the asked one.
        std::int64_t moduleId = 0;
        std::uint64_t rva = 0;
        const status_t found = result.findInstructionForLine(file->id, path.number, moduleId, rva, cancel);
        if (found != TN_OK && found != TN_NOT_FOUND)
            return fromEngineStatus(found);
        if (found == TN_OK) {
            FunctionInstance instance;
            if (result.findFunctionInstanceAt(moduleId, rva, instance) == TN_OK) {
                const Function& f = instance.function;
                const bool covers = f.startLine == 0 || f.lineCount == 0 ||
                                    (path.number >= f.startLine && path.number < f.startLine + f.lineCount);
                // When the line lies outside the found function, the target keeps its file and
                // line but no instance or address.
                if (covers) {
                    // fillInstanceFacts sets the function's own source file, so the named file is
                    // put back right after.
                    fillInstanceFacts(result, instance, info);
                    info.sourceFile = *file;
                    info.address = rva;
                }
            }
        }
        // The named path is read before the recorded one only when it names a file by itself: a
        // bare file name would be looked up in the working directory.
        if (!path.name.empty() && path.name.front() == L'/')
            info.resolvedSourcePath = path.name;
        break;
    }
    }
    out = std::move(info);
    return QR_OK;
}

Scope scopeOf(const TargetInfo& info)
{
    Scope scope;
    // An instance scopes to its module and code ranges; without one, a module scopes to the whole
    // module.
    if (info.instance) {
        scope.moduleId = info.instance->moduleId;
        scope.ranges = info.instance->ranges;
        scope.sourceFileId = info.instance->function.sourceFileId;
    } else if (info.module) {
        scope.moduleId = info.module->id;
    }
    // A target's source file, when it has one, overrides the instance's file as the file of the
    // scope.
    if (info.sourceFile)
        scope.sourceFileId = info.sourceFile->id;
    return scope;
}

namespace {

class CodeLocation : public olmix2::ref_counter_t<ICodeLocation> {
public:
    explicit CodeLocation(std::optional<std::uint64_t> address) : m_address(address) {}
    bool getAddress(std::uint64_t& address) const override
    {
        if (!m_address)
            return false;
        address = *m_address;
        return true;
    }

private:
    std::optional<std::uint64_t> m_address;
};

class SourceLocation : public olmix2::ref_counter_t<ISourceLocation> {
public:
    explicit SourceLocation(std::optional<std::uint64_t> line) : m_line(line) {}
    bool getLine(std::uint64_t& line) const override
    {
        if (!m_line)
            return false;
        line = *m_line;
        return true;
    }

private:
    std::optional<std::uint64_t> m_line;
};

using RangeList = std::shared_ptr<const std::vector<CodeRange>>;

class CodeRangeImpl : public olmix2::ref_counter_t<ICodeRange> {
public:
    // Every range of one instance shares a single list, so getNext walks it by index without
    // copying.
    CodeRangeImpl(RangeList ranges, std::size_t index) : m_ranges(std::move(ranges)), m_index(index) {}
    bool getStartAddress(std::uint64_t& address) const override
    {
        address = (*m_ranges)[m_index].start;
        return true;
    }
    bool getSize(std::uint64_t& size) const override
    {
        const CodeRange& r = (*m_ranges)[m_index];
        // A range whose end is not past its start reports size 0.
        size = r.end > r.start ? r.end - r.start : 0;
        return true;
    }
    int getNext(olmix2::sptr_t<ICodeRange>& next) const override
    {
        // After the last range, next is null and the code reports not found.
        if (m_index + 1 >= m_ranges->size()) {
            next = nullptr;
            return QR_TARGET_NOT_FOUND;
        }
        next = new CodeRangeImpl(m_ranges, m_index + 1);
        return QR_OK;
    }

private:
    RangeList m_ranges;
    std::size_t m_index;
};

class FunctionImpl : public olmix2::ref_counter_t<IFunction> {
public:
    explicit FunctionImpl(const Function& function)
        : m_function(function), m_start(function.startLine != 0 ? new SourceLocation(function.startLine) : nullptr)
    {
    }
    const wchar_t* getName() const override { return m_function.name.c_str(); }
    const ISourceLocation* getStartLocation() const override { return m_start.get(); }
    bool getSourceSize(std::uint64_t& lines) const override
    {
        // A line count of 0 means unknown.
        if (m_function.lineCount == 0)
            return false;
        lines = m_function.lineCount;
        return true;
    }

private:
    Function m_function;
    olmix2::sptr_t<SourceLocation> m_start;
};

class FunctionInstanceImpl : public olmix2::ref_counter_t<IFunctionInstance> {
public:
    explicit FunctionInstanceImpl(const FunctionInstance& instance)
        : m_instance(instance), m_ranges(std::make_shared<std::vector<CodeRange>>(instance.ranges))
    {
    }
    std::int64_t getId() const override { return m_instance.id; }
    int getFunction(olmix2::sptr_t<IFunction>& function) const override
    {
        // Makes a new function object on each call.
        function = new FunctionImpl(m_instance.function);
        return QR_OK;
    }
    int getFirstCodeRange(olmix2::sptr_t<ICodeRange>& range) const override
    {
        if (m_ranges->empty()) {
            range = nullptr;
            // An instance with no code gives null with a code of its own, not QR_TARGET_NOT_FOUND.
            return QR_NO_CODE;
        }
        range = new CodeRangeImpl(m_ranges, 0);
        return QR_OK;
    }

private:
    FunctionInstance m_instance;
    RangeList m_ranges;
};

class FileEntry : public olmix2::ref_counter_t<IFileEntry> {
public:
    // Copies the strings, so the pointers its getters hand out stay valid as long as the entry
    // does.
    FileEntry(const wchar_t* levelPath, std::int64_t id, std::wstring name, std::wstring path)
        : m_levelPath(levelPath), m_id(id), m_name(std::move(name)), m_path(std::move(path))
    {
    }
    const wchar_t* getLevelPath() const override { return m_levelPath.c_str(); }
    std::int64_t getId() const override { return m_id; }
    const wchar_t* getName() const override { return m_name.c_str(); }
    const wchar_t* getPath() const override { return m_path.c_str(); }

private:
    std::wstring m_levelPath;
    std::int64_t m_id;
    std::wstring m_name;
    std::wstring m_path;
};

class ModuleInstance : public olmix2::ref_counter_t<IModuleInstance> {
public:
    explicit ModuleInstance(const Module& module) : m_module(module) {}
    int getModuleFile(olmix2::sptr_t<IFileEntry>& file) const override
    {
        file = new FileEntry(kModuleLevel, m_module.id, m_module.name, m_module.path);
        return QR_OK;
    }

private:
    Module m_module;
};

} // namespace

// Registers with the scope worked out at construction; an empty filter name registers nothing.
TargetImpl::TargetImpl(TargetInfo info, std::wstring filterName)
    : m_info(std::move(info)), m_filterName(std::move(filterName))
{
    if (!m_filterName.empty())
        registerSelection(m_filterName, this, m_info.result, scopeOf(m_info));
}

TargetImpl::~TargetImpl()
{
    // Withdraws every selection this target registered under its name, so the registry never
    // outlives its owner.
    if (!m_filterName.empty())
        withdrawSelection(m_filterName, this);
}

const wchar_t* TargetImpl::getSourceFileName() const
{
    return m_info.sourceFile ? m_info.sourceFile->path.c_str() : nullptr;
}

// Recorded paths already tell files apart within a result, and two results of one program
// record the same paths, so the source needs no identity of its own.
const wchar_t* TargetImpl::getSourceFileIdentity() const
{
    return m_info.sourceFile ? m_noIdentity.c_str() : nullptr;
}

const wchar_t* TargetImpl::getBinaryFileName() const
{
    // The module's path names the binary, and its name serves as its identity below.
    return m_info.module ? m_info.module->path.c_str() : nullptr;
}

const wchar_t* TargetImpl::getBinaryFileIdentity() const
{
    return m_info.module ? m_info.module->name.c_str() : nullptr;
}

int TargetImpl::getCodeLocation(olmix2::sptr_t<ICodeLocation>& location) const
{
    // Succeeds even for a target without an address; the location object then answers false.
    location = new CodeLocation(m_info.address);
    return QR_OK;
}

int TargetImpl::getSourceLocation(olmix2::sptr_t<ISourceLocation>& location) const
{
    // A function instance stands for the whole function, not for one of its lines.
    if (!m_info.line || m_info.type == kFunctionInstanceTargetType) {
        location = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    location = new SourceLocation(m_info.line);
    return QR_OK;
}

int TargetImpl::getFunctionInstance(olmix2::sptr_t<IFunctionInstance>& instance) const
{
    if (!m_info.instance) {
        instance = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    // Each call makes a new instance object over a copy of the stored instance.
    instance = new FunctionInstanceImpl(*m_info.instance);
    return QR_OK;
}

int TargetImpl::getSourceFile(olmix2::sptr_t<IFileEntry>& file) const
{
    if (!m_info.sourceFile) {
        file = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    const SourceFile& f = *m_info.sourceFile;
    // Source files report under the source file level, modules under the module level.
    file = new FileEntry(kSourceFileLevel, f.id, f.name, f.path);
    return QR_OK;
}

int TargetImpl::getModuleInstance(olmix2::sptr_t<IModuleInstance>& module) const
{
    if (!m_info.module) {
        module = nullptr;
        return QR_TARGET_NOT_FOUND;
    }
    module = new ModuleInstance(*m_info.module);
    return QR_OK;
}

namespace {

// owner is only compared when withdrawing, never dereferenced.
struct Selection {
    const TargetImpl* owner;
    const Result* result;
    Scope scope;
};

// Function-local statics, so lock and registry are made on first use whatever the order of static
// initialisation.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::wstring, std::vector<Selection>>& registry()
{
    static std::map<std::wstring, std::vector<Selection>> selections;
    return selections;
}

} // namespace

void registerSelection(const std::wstring& name, const TargetImpl* owner, const Result* result, const Scope& scope)
{
    std::lock_guard<std::mutex> lock(registryLock());
    // Selections of one name are appended, so their order is the order the targets registered.
    registry()[name].push_back({owner, result, scope});
}

void withdrawSelection(const std::wstring& name, const TargetImpl* owner)
{
    std::lock_guard<std::mutex> lock(registryLock());
    auto it = registry().find(name);
    if (it == registry().end())
        return;
    std::erase_if(it->second, [owner](const Selection& s) { return s.owner == owner; });
    // A name with no selections left is erased, so selectionExists answers false once its last
    // target is gone.
    if (it->second.empty())
        registry().erase(it);
}

bool selectionExists(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(registryLock());
    // True while any live target holds the name, whatever its result.
    return registry().count(name) != 0;
}

bool findSelection(const std::wstring& name, const Result* result, Scope& out)
{
    std::lock_guard<std::mutex> lock(registryLock());
    auto it = registry().find(name);
    if (it == registry().end())
        return false;
    // The newest target of the name wins, so a filter re-made for the same result follows it.
    for (auto s = it->second.rbegin(); s != it->second.rend(); ++s) {
        // Only a selection made over the same result counts; another result's target of the name
        // is passed over.
        if (s->result == result) {
            out = s->scope;
            return true;
        }
    }
    return false;
}

} // namespace quor4_2::detail
