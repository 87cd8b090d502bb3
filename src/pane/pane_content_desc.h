// What a pane shows: the source or the assembly view of a target, with the files the target reports
// and the files found on disk. Gives the pane's title and tooltip and decides whether two panes show
// the same content (the manager's duplicate test, the source view's in-place re-targeting).
#pragma once

#include <string>

#include "core/sptr.h"
#include "quor/target.h"

namespace brisel_2_9 {

enum mode_t {
    MODE_NONE = 0,
    MODE_SOURCE = 1,
    MODE_ASSEMBLY = 2,
};

class PaneContentDesc {
public:
    PaneContentDesc() = default;
    // Mode 1 when the target reports a source file, else 2 when it reports a binary, else 0.
    explicit PaneContentDesc(sptr_t<quor4_2::ITarget> target);
    PaneContentDesc(const PaneContentDesc&) = default;
    PaneContentDesc& operator=(const PaneContentDesc&) = default;
    ~PaneContentDesc() = default;

    // Same mode and the same reported file and identity of that mode's file; descriptors of mode 0
    // are never equal. Resolved names take no part.
    bool operator==(const PaneContentDesc& other) const;

    static const wchar_t* getTitlePlaceHolder();

    // Both answer text in a process-wide buffer that the next call overwrites (GUI thread only):
    // copy it at once. A title call refreshes the tooltip buffer too.
    const wchar_t* getPaneTitle() const;
    const wchar_t* getPaneToolTip() const;

    mode_t getMode() const { return m_mode; }
    void setMode(mode_t mode) { m_mode = mode; }
    const std::wstring& getOriginalSourceFileName() const { return m_originalSourceFileName; }
    const std::wstring& getOriginalBinaryFileName() const { return m_originalBinaryFileName; }
    const std::wstring& getResolvedSourceFileName() const { return m_resolvedSourceFileName; }
    void setResolvedSourceFileName(const std::wstring& name) { m_resolvedSourceFileName = name; }
    const std::wstring& getResolvedBinaryFileName() const { return m_resolvedBinaryFileName; }
    void setResolvedBinaryFileName(const std::wstring& name) { m_resolvedBinaryFileName = name; }

private:
    static bool getSourceFileInfo(sptr_t<quor4_2::ITarget> target, std::wstring& name, std::wstring& identity);
    static bool getBinaryFileInfo(sptr_t<quor4_2::ITarget> target, std::wstring& name, std::wstring& identity);

    mode_t m_mode = MODE_NONE;
    std::wstring m_originalSourceFileName;
    std::wstring m_sourceFileIdentity;
    std::wstring m_originalBinaryFileName;
    std::wstring m_binaryFileIdentity;
    std::wstring m_resolvedSourceFileName;
    std::wstring m_resolvedBinaryFileName;
};

} // namespace brisel_2_9
