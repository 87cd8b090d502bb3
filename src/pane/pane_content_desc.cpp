/*
 * Describes what a pane shows, a source file or a binary, as taken from a target, and answers the
 * pane's title and tooltip from it. The constructor fixes the mode once, and equality compares
 * only the name and identity of that mode. The tooltip picks a file name and the title is its file
 * part. Both are returned from process-wide buffers, so each call overwrites what the previous one
 * returned.
 */
#include "pane/pane_content_desc.h"

#include "core/path_utils.h"

namespace brisel_2_9 {
namespace {

const std::wstring kTitlePlaceHolder = L"placeholder";

std::wstring& titleBuffer()
{
    static std::wstring buffer;
    return buffer;
}

std::wstring& toolTipBuffer()
{
    static std::wstring buffer;
    return buffer;
}

} // namespace

PaneContentDesc::PaneContentDesc(sptr_t<quor4_2::ITarget> target)
{
    // The m_mode == MODE_NONE checks let the earlier kind win: after source info sets MODE_SOURCE,
    // a binary found next leaves the mode alone, though its name and identity are still stored.
    if (getSourceFileInfo(target, m_originalSourceFileName, m_sourceFileIdentity) && m_mode == MODE_NONE)
        m_mode = MODE_SOURCE;
    if (getBinaryFileInfo(target, m_originalBinaryFileName, m_binaryFileIdentity) && m_mode == MODE_NONE)
        m_mode = MODE_ASSEMBLY;
}

bool PaneContentDesc::getSourceFileInfo(sptr_t<quor4_2::ITarget> target, std::wstring& name, std::wstring& identity)
{
    const wchar_t* file = target ? target->getSourceFileName() : nullptr;
    if (!file)
        return false;
    name = file;
    const wchar_t* id = target->getSourceFileIdentity();
    // A missing identity is stored as empty, so two such targets compare on name alone.
    identity = id ? id : L"";
    return true;
}

bool PaneContentDesc::getBinaryFileInfo(sptr_t<quor4_2::ITarget> target, std::wstring& name, std::wstring& identity)
{
    const wchar_t* file = target ? target->getBinaryFileName() : nullptr;
    if (!file)
        return false;
    name = file;
    const wchar_t* id = target->getBinaryFileIdentity();
    identity = id ? id : L"";
    return true;
}

bool PaneContentDesc::operator==(const PaneContentDesc& other) const
{
    if (m_mode != other.m_mode)
        return false;
    switch (m_mode) {
    case MODE_SOURCE:
        return m_originalSourceFileName == other.m_originalSourceFileName &&
               m_sourceFileIdentity == other.m_sourceFileIdentity;
    case MODE_ASSEMBLY:
        return m_originalBinaryFileName == other.m_originalBinaryFileName &&
               m_binaryFileIdentity == other.m_binaryFileIdentity;
    default:
        // With neither mode set, a description equals no other, not even itself.
        return false;
    }
}

const wchar_t* PaneContentDesc::getTitlePlaceHolder()
{
    return kTitlePlaceHolder.c_str();
}

const wchar_t* PaneContentDesc::getPaneToolTip() const
{
    const std::wstring* chosen = &kTitlePlaceHolder;
    // A resolved name comes before the original; with neither, or in no mode, the placeholder.
    // E.g. source mode with only an original name answers that name.
    if (m_mode == MODE_SOURCE && !m_resolvedSourceFileName.empty())
        chosen = &m_resolvedSourceFileName;
    else if (m_mode == MODE_SOURCE && !m_originalSourceFileName.empty())
        chosen = &m_originalSourceFileName;
    else if (m_mode == MODE_ASSEMBLY && !m_resolvedBinaryFileName.empty())
        chosen = &m_resolvedBinaryFileName;
    else if (m_mode == MODE_ASSEMBLY && !m_originalBinaryFileName.empty())
        chosen = &m_originalBinaryFileName;
    toolTipBuffer() = *chosen;
    return toolTipBuffer().c_str();
}

const wchar_t* PaneContentDesc::getPaneTitle() const
{
    // The title is the file part of the tooltip text, so asking for it also rewrites the tooltip
    // buffer.
    titleBuffer() = getFileName(getPaneToolTip());
    return titleBuffer().c_str();
}

} // namespace brisel_2_9
