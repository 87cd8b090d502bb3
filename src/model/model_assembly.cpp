/*
 * The assembly view's grid model. setData keeps the record set's fields, and buildRows turns each
 * record into an instruction row, preceded by a label row when its label holds text and by a
 * separator row when a code range of the target's function instance starts at its address. Each
 * grid row is mapped back to its record through rowAt, so the row queries and metric cells of
 * label and separator rows use the instruction they stand before. Cell texts depend on the address
 * mode and the row kind. A jump link is drawn underlined inside an extent measured by
 * linkExtentInContent, which getJumpLinkExtent shifts by the main column's indent for hit tests.
 */
#include "model/model_assembly.h"

#include <algorithm>
#include <sstream>

#include "core/messages.h"
#include "core/variant_utils.h"
#include "model/row_pieces.h"
#include "model/view_columns.h"
#include "quor/target_objects.h"
#include "zindel/alignment.h"
#include "zindel/grid_control.h"
#include "zindel/painter.h"

namespace brisel_2_9 {

namespace {

// The value of an integer field at a record, whatever its integer tag; fallback for anything else.
std::uint64_t readUnsigned(const sptr_t<quor4_2::IField>& field, int record, std::uint64_t fallback)
{
    // A null field or a negative record gives the fallback, so a negative index never reaches
    // getValue as a huge size_t.
    if (!field || record < 0)
        return fallback;
    const olmix2::variant_t value = field->getValue(std::size_t(record));
    // getRowJumpTarget passes kNoJumpTarget as the fallback, so a value that is not an integer
    // means no jump.
    return value.isInteger() ? value.raw() : fallback;
}

// The wide text of a field at a record; empty for any other value.
std::wstring readText(const sptr_t<quor4_2::IField>& field, int record)
{
    if (!field || record < 0)
        return std::wstring();
    return makeWString(field->getValue(std::size_t(record)).wide());
}

std::wstring hexText(std::uint64_t value, bool upperCase)
{
    std::wostringstream text;
    // The prefix is always a lower-case "0x": 255 gives "0xFF" in upper case and "0xff" otherwise.
    text << L"0x" << std::hex << (upperCase ? std::uppercase : std::nouppercase) << value;
    return text.str();
}

std::wstring decimalText(std::uint64_t value)
{
    std::wostringstream text;
    text << value;
    return text.str();
}

// The text without its leading spaces; unchanged when it holds nothing but spaces.
std::wstring withoutIndentation(const std::wstring& text)
{
    // "    mov" gives "mov"; "   " stays "   ", so linkExtentInContent then finds no indentation.
    const std::size_t first = text.find_first_not_of(L' ');
    return first == std::wstring::npos ? text : text.substr(first);
}

} // namespace

ModelAssembly::ModelAssembly() = default;

ModelAssembly::~ModelAssembly() = default;

// Data and rows ----------------------------------------------------------------------------------

void ModelAssembly::setData(sptr_t<IRecordSet> baseRecordSet, sptr_t<quor4_2::ITarget> target)
{
    m_baseRecordSet = baseRecordSet;
    // Fields 0, 1, 3, 4 and 5 are kept and field 2 is never read. A null record set leaves every
    // field null, so buildRows builds no rows but still collects the ranges.
    m_addressField = baseRecordSet ? baseRecordSet->getField(0) : nullptr;
    m_sizeField = baseRecordSet ? baseRecordSet->getField(1) : nullptr;
    m_jumpTargetField = baseRecordSet ? baseRecordSet->getField(3) : nullptr;
    m_labelField = baseRecordSet ? baseRecordSet->getField(4) : nullptr;
    m_textField = baseRecordSet ? baseRecordSet->getField(5) : nullptr;
    buildRows(target);
}

void ModelAssembly::collectCodeRanges(const sptr_t<quor4_2::ITarget>& target)
{
    // Cleared first, so a null target or instance leaves none of the earlier data's ranges.
    m_codeRanges.clear();
    if (!target)
        return;
    sptr_t<quor4_2::IFunctionInstance> instance;
    target->getFunctionInstance(instance);
    if (!instance)
        return;
    sptr_t<quor4_2::ICodeRange> range;
    instance->getFirstCodeRange(range);
    while (range) {
        CodeRange entry;
        // A range whose start or size cannot be read, or whose size is 0, is skipped, but the walk
        // goes on to its next.
        if (range->getStartAddress(entry.startAddress) && range->getSize(entry.size) && entry.size != 0)
            m_codeRanges.push_back(entry);
        sptr_t<quor4_2::ICodeRange> next;
        range->getNext(next);
        range = next;
    }
}

void ModelAssembly::buildRows(const sptr_t<quor4_2::ITarget>& target)
{
    // Rebuilt from nothing, so that giving the data again cannot repeat a separator.
    m_rows.clear();
    m_instructionAddresses.clear();
    collectCodeRanges(target);
    if (!m_baseRecordSet || !m_addressField || !m_sizeField || !m_jumpTargetField || !m_labelField || !m_textField)
        return;

    // Clamped because the rows keep record indexes as int.
    const std::size_t records = std::min<std::size_t>(m_baseRecordSet->getRecordCount(), INT32_MAX);
    // The addresses and labels are read first, side by side for a long function (the records do
    // not change), and the rows are then put together in order.
    std::vector<std::uint64_t> addresses(records);
    std::vector<unsigned char> labelled(records);
    // The fill writes only slots from to to - 1 of the two vectors, which are sized in advance and
    // never grow here.
    forRowsInPieces(0, int(records), [&](int, int from, int to) {
        for (std::size_t r = std::size_t(from); r < std::size_t(to); ++r) {
            const olmix2::variant_t label = m_labelField->getValue(r);
            // A label counts only when its wide text is non-null and not empty.
            labelled[r] = label.wide() && *label.wide();
            addresses[r] = readUnsigned(m_addressField, int(r), 0);
        }
    });

    // Room for one row per record, one per labelled record and one per code range.
    m_rows.reserve(records + std::size_t(std::count(labelled.begin(), labelled.end(), 1)) + m_codeRanges.size());
    // Example: records at 0x10 (label "L1") and 0x14, and a range starting at 0x10, give the
    // separator, the label and the instruction of record 0, then the instruction of record 1.
    for (std::size_t r = 0; r < records; ++r) {
        const int i = int(r);
        // The first of several ranges that start at one address names the separator.
        for (std::size_t k = 0; k < m_codeRanges.size(); ++k) {
            if (m_codeRanges[k].startAddress == addresses[r]) {
                m_rows.push_back(AssemblyRow{codeRangeRow, i, int(k)});
                break;
            }
        }
        if (labelled[r])
            m_rows.push_back(AssemblyRow{labelRow, i, -1});
        m_rows.push_back(AssemblyRow{instructionRow, i, -1});
    }
    // The loop above still reads addresses, so the move must come after it.
    m_instructionAddresses = std::move(addresses);
    // The records come in address order; anything else is put in order here.
    if (!std::is_sorted(m_instructionAddresses.begin(), m_instructionAddresses.end()))
        std::sort(m_instructionAddresses.begin(), m_instructionAddresses.end());
    // Example: {0x20, 0x10, 0x20} becomes {0x10, 0x20}; getRowJumpTarget's binary_search needs
    // this ascending, repeat-free order.
    m_instructionAddresses.erase(std::unique(m_instructionAddresses.begin(), m_instructionAddresses.end()),
                                 m_instructionAddresses.end());
}

const ModelAssembly::AssemblyRow* ModelAssembly::rowAt(int row) const
{
    // The footer row -1 and any row past the end give null.
    if (row < 0 || std::size_t(row) >= m_rows.size())
        return nullptr;
    return &m_rows[std::size_t(row)];
}

std::uint64_t ModelAssembly::getRowAddress(int row) const
{
    const AssemblyRow* entry = rowAt(row);
    // Label and separator rows answer the address of the instruction they stand before.
    return entry ? readUnsigned(m_addressField, entry->instructionIndex, 0) : 0;
}

std::uint64_t ModelAssembly::getRowInstructionSize(int row) const
{
    const AssemblyRow* entry = rowAt(row);
    return entry ? readUnsigned(m_sizeField, entry->instructionIndex, 0) : 0;
}

std::uint64_t ModelAssembly::getRowJumpTarget(int row) const
{
    const AssemblyRow* entry = rowAt(row);
    // Label and separator rows share their instruction's record but never answer its jump.
    if (!entry || entry->kind != instructionRow)
        return kNoJumpTarget;
    const std::uint64_t target = readUnsigned(m_jumpTargetField, entry->instructionIndex, kNoJumpTarget);
    // Only a jump to the start of an instruction of this view can be followed.
    return target != kNoJumpTarget &&
                   std::binary_search(m_instructionAddresses.begin(), m_instructionAddresses.end(), target)
               ? target
               : kNoJumpTarget;
}

bool ModelAssembly::isLabelRow(int row) const
{
    const AssemblyRow* entry = rowAt(row);
    return entry && entry->kind == labelRow;
}

bool ModelAssembly::isCodeRangeRow(int row) const
{
    const AssemblyRow* entry = rowAt(row);
    return entry && entry->kind == codeRangeRow;
}

ModelAssembly::variant_t ModelAssembly::readCellValue(const sptr_t<IRecordSet>& records,
                                                      const std::vector<int>& fieldMap, int row, unsigned column) const
{
    // The metric record set is keyed like the base record set: by instruction, not by grid row.
    const AssemblyRow* entry = rowAt(row);
    if (!entry || entry->kind != instructionRow)
        return variant_t();
    // The record index replaces the grid row, which counts label and separator rows too.
    return ModelTabular::readCellValue(records, fieldMap, entry->instructionIndex, column);
}

// Columns and texts ------------------------------------------------------------------------------

void ModelAssembly::addViewColumns(ColumnHierarchy& columns)
{
    addViewColumnPair(columns, kAssemblyColumnName, kAddressColumnName, m_assemblyColumn, m_addressColumn);
}

bool ModelAssembly::isNonMetricColumn(int column) const
{
    return column == m_addressColumn || column == m_assemblyColumn;
}

std::wstring ModelAssembly::GetColumnCaption(int column) const
{
    // The two own columns take their caption from viewColumnCaption rather than from
    // ModelTabular's localizeCaption path.
    if (column == m_addressColumn || column == m_assemblyColumn)
        return viewColumnCaption(m_columns, column);
    return ModelTabular::GetColumnCaption(column);
}

std::wstring ModelAssembly::getAddressModeMenuText(int mode)
{
    switch (mode) {
    case hexAddress:
        return getMessage(L"hexMenuItem");
    case decimalAddress:
        return getMessage(L"decimalMenuItem");
    default:
        return std::wstring();
    }
}

std::wstring ModelAssembly::addressText(std::uint64_t address) const
{
    switch (m_addressMode) {
    case hexAddress:
        // Address cells use upper-case digits, while separators use lower-case digits.
        return hexText(address, true);
    case decimalAddress:
        return decimalText(address);
    default:
        return std::wstring();
    }
}

std::wstring ModelAssembly::getAssemblyText(int row, addressMode_t mode) const
{
    const AssemblyRow* entry = rowAt(row);
    if (!entry)
        return std::wstring();
    switch (entry->kind) {
    case instructionRow:
        // The four spaces set instructions in from labels; withoutIndentation strips them again
        // for the link.
        return L"    " + readText(m_textField, entry->instructionIndex);
    case labelRow:
        return readText(m_labelField, entry->instructionIndex) + L":";
    case codeRangeRow: {
        // The index is valid because buildRows rebuilds the ranges and the rows together.
        const CodeRange& range = m_codeRanges[std::size_t(entry->codeRangeIndex)];
        // The end wraps past 2^64 as unsigned arithmetic does.
        const std::uint64_t end = range.startAddress + range.size;
        const auto write = [mode](std::uint64_t value) {
            // Any mode other than hexAddress writes decimal here.
            return mode == hexAddress ? hexText(value, false) : decimalText(value);
        };
        return L"; ---- " + getMessage(L"codeRangeText") + L" " + write(range.startAddress) + L"-" + write(end) +
               L" ----";
    }
    }
    return std::wstring();
}

std::wstring ModelAssembly::GetCellText(int row, int column) const
{
    // The footer row, negative columns and metric columns go to ModelTabular.
    if (row == -1 || column < 0 || (column != m_addressColumn && column != m_assemblyColumn))
        return ModelTabular::GetCellText(row, column);
    if (column == m_addressColumn)
        return addressText(getRowAddress(row));
    return expandTabs(getAssemblyText(row, m_addressMode));
}

int ModelAssembly::GetCellAlignment(int row, int column) const
{
    // The column >= 0 test keeps column -1 from matching before the columns are installed.
    if (column >= 0 && column == m_addressColumn)
        return zindel_61::ALIGN_NUMBER_CELL;
    return ModelTabular::GetCellAlignment(row, column);
}

// Drawing ----------------------------------------------------------------------------------------

void ModelAssembly::GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& textColour,
                                 ulmo::_color& backColour, int state)
{
    ModelTabular::GetCellStyle(row, column, style, textColour, backColour, state);
    // Only the text colour is overridden, after ModelTabular has set the whole style.
    if (!(state & STATE_SELECTED) && column >= 0 && column == GetMainColumn() && isCodeRangeRow(row))
        textColour = kCodeRangeColour;
}

ulmo::rectangle<double> ModelAssembly::linkExtentInContent(zindel_61::IPainter& painter, int row)
{
    const int main = GetMainColumn();
    // This is the displayed text, with tabs expanded and the four-space indent included.
    const std::wstring text = GetCellText(row, main);
    const std::wstring rest = withoutIndentation(text);
    // Example: "    jmp L1" gives indentation "    " and rest "jmp L1".
    const std::wstring indentation = text.substr(0, text.size() - rest.size());

    // Measured in the font the cell is drawn with.
    zindel_61::TextStyle font;
    ulmo::_color textColour, backColour;
    // State 0 asks for the unselected style, whose font is the one the text is measured in.
    GetCellStyle(row, main, font, textColour, backColour, 0);
    double left = 0;
    if (!indentation.empty())
        left += painter.GetTextSize(font, indentation, -1, true, true).width;
    const double right = left + painter.GetTextSize(font, rest, -1, true, true).width;
    return {left, 0, right, 0};
}

ulmo::rectangle<double> ModelAssembly::getJumpLinkExtent(zindel_61::IPainter& painter, int row)
{
    // The content of the main column starts after the indent the model gives it (the room of
    // the target mark).
    double indent = 0;
    // The indent is added so the extent counts from the cell's left edge rather than from its
    // content.
    GetCellIndent(row, GetMainColumn(), 0, indent);
    ulmo::rectangle<double> extent = linkExtentInContent(painter, row);
    extent.left += indent;
    extent.right += indent;
    return extent;
}

void ModelAssembly::DrawCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row, int column,
                             int state, bool& drawDefault)
{
    const zindelgrid_61::IGridControl* control = m_gridControl.get();
    // Other columns, rows without a link, and a missing grid control (needed for its cell space)
    // are drawn by ModelTabular.
    if (column < 0 || column != GetMainColumn() || !hasJumpLink(row) || !control) {
        ModelTabular::DrawCell(painter, rect, row, column, state, drawDefault);
        return;
    }

    // The colour and font are saved so the painter is restored for the following cells.
    const ulmo::_color previousColour = painter.GetTextColour();
    if (!(state & STATE_SELECTED))
        painter.SetTextColour(kLinkColour);

    // rect is the cell's content, which starts after the indent.
    const ulmo::rectangle<double> extent = linkExtentInContent(painter, row);
    const double left = rect.left + extent.left;
    // The right edge is clipped to the cell's spacing. Example: left edge 100, extent right 150,
    // cell right 180 and space 4 give min(250, 176) = 176.
    const double right = std::min(rect.left + extent.right, rect.right - control->GetCellSpace());

    const zindel_61::TextStyle previousFont = painter.GetFont();
    zindel_61::TextStyle linkFont = previousFont;
    linkFont.m_flags |= zindel_61::TextStyle::FLAG_UNDERLINE;
    painter.SetFont(linkFont);

    const ulmo::rectangle<int> area{int(left), int(rect.top), int(right), int(rect.bottom)};
    // left already lies past the indentation, so the text is drawn without it.
    zindelfrw_61::DrawLabel(painter, area, withoutIndentation(GetCellText(row, column)), GetCellAlignment(row, column),
                            0, nullptr, -1, m_layout, L" \n");

    painter.SetTextColour(previousColour);
    painter.SetFont(previousFont);
    // The text has been drawn here, so the grid must not draw it again.
    drawDefault = false;
}

} // namespace brisel_2_9
