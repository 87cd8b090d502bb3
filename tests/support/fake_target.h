// A target that reports whatever files a test gives it (null for "reports none").
#pragma once

#include <optional>
#include <string>

#include "core/sptr.h"
#include "quor/target.h"

namespace brisel_test {

class FakeTarget : public olmix2::ref_counter_t<quor4_2::ITarget> {
public:
    std::optional<std::wstring> sourceFile, sourceIdentity, binaryFile, binaryIdentity;

    const wchar_t* getSourceFileName() const override { return text(sourceFile); }
    const wchar_t* getSourceFileIdentity() const override { return text(sourceIdentity); }
    const wchar_t* getBinaryFileName() const override { return text(binaryFile); }
    const wchar_t* getBinaryFileIdentity() const override { return text(binaryIdentity); }

private:
    static const wchar_t* text(const std::optional<std::wstring>& s) { return s ? s->c_str() : nullptr; }
};

} // namespace brisel_test
