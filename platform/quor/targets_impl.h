// The provider's own targets and the call-site paths they are made from, shared by the factory,
// the data provider (which reads the target behind an ITarget) and the queries (whose data path
// is a call-site path too). Internal to the provider.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "olmix/ref_counter.h"
#include "quor/target.h"
#include "tarn/records.h"
#include "tarn/status.h"

namespace tarn_1_18 {
class Result;
}

namespace quor4_2::detail {

enum callsite_kind_t { CK_FUNCTION, CK_INSTANCE, CK_ADDRESS, CK_SOURCE };

struct CallsitePath {
    callsite_kind_t kind = CK_FUNCTION;
    std::wstring name;        // function name, binary name or source path
    std::uint64_t number = 0; // instance id, relative address or line
};

// The provider's code for an engine status (TN_NOT_FOUND: the path named nothing).
int fromEngineStatus(tarn_1_18::status_t status);
// The whole address space of a binary, for reading or summing everything it has.
tarn_1_18::CodeRange wholeModule(std::int64_t moduleId);

// QR_OK, or QR_BAD_CALLSITE_PATH for text that does not follow the format.
int parseCallsitePath(const std::wstring& text, CallsitePath& out);

// Everything a target knows, read from the result when it is made.
struct TargetInfo {
    const tarn_1_18::Result* result = nullptr;
    std::wstring type;
    std::optional<tarn_1_18::FunctionInstance> instance;
    std::optional<std::uint64_t> address; // the code location
    std::optional<std::uint64_t> line;    // the source location
    std::optional<tarn_1_18::Module> module;
    std::optional<tarn_1_18::SourceFile> sourceFile;
    // An absolute source path the call-site path named after fix-up: read before the recorded one.
    std::wstring resolvedSourcePath;
};

// Finds what the call-site path names in the result. QR_OK, QR_TARGET_NOT_FOUND, QR_ENGINE_ERROR,
// QR_RESULT_DAMAGED.
int resolveTarget(const tarn_1_18::Result& result, const CallsitePath& path, TargetInfo& out,
                  const tarn_1_18::cancel_check_t& cancel = {});

// The samples a selection keeps in one result: the code ranges of a function instance, in its
// binary, and the source file of its function (0: none).
struct Scope {
    std::int64_t moduleId = 0;
    std::vector<tarn_1_18::CodeRange> ranges;
    std::int64_t sourceFileId = 0;
};
Scope scopeOf(const TargetInfo& info);

class TargetImpl : public olmix2::ref_counter_t<ITarget> {
public:
    TargetImpl(TargetInfo info, std::wstring filterName);

    const TargetInfo& info() const { return m_info; }

    const wchar_t* getSourceFileName() const override;
    const wchar_t* getSourceFileIdentity() const override;
    const wchar_t* getBinaryFileName() const override;
    const wchar_t* getBinaryFileIdentity() const override;
    const wchar_t* getTypeName() const override { return m_info.type.c_str(); }
    int getCodeLocation(olmix2::sptr_t<ICodeLocation>& location) const override;
    int getSourceLocation(olmix2::sptr_t<ISourceLocation>& location) const override;
    int getFunctionInstance(olmix2::sptr_t<IFunctionInstance>& instance) const override;
    int getSourceFile(olmix2::sptr_t<IFileEntry>& file) const override;
    int getModuleInstance(olmix2::sptr_t<IModuleInstance>& module) const override;

private:
    ~TargetImpl() override;

    TargetInfo m_info;
    std::wstring m_filterName;
    std::wstring m_noIdentity;
};

// Process-wide selection filters by name: each target made with a filter name adds its result's
// scope and withdraws it when it goes.
void registerSelection(const std::wstring& name, const TargetImpl* owner, const tarn_1_18::Result* result,
                       const Scope& scope);
void withdrawSelection(const std::wstring& name, const TargetImpl* owner);
bool selectionExists(const std::wstring& name);
// The scope of the named filter in that result; false when the filter has none there.
bool findSelection(const std::wstring& name, const tarn_1_18::Result* result, Scope& out);

} // namespace quor4_2::detail
