// The grid model of the assembly view: an instruction row per instruction of the view's record
// set, a label row before each labelled instruction and a separator row before each instruction
// at which a code range of the target's function instance starts, beside the metric columns of
// ModelTabular. It writes addresses in hexadecimal or decimal and draws jump links on the
// instructions whose target lies in the view. The assembly sub-pane holds one and asks it for the
// rows of addresses and links; the assembly layout gives it its data. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model_tabular.h"
#include "quor/target.h"
#include "ulmo/rectangle.h"
#include "zindel/label_layout.h"

namespace brisel_2_9 {

class ModelAssembly : public ModelTabular {
public:
    enum addressMode_t : int { hexAddress = 0, decimalAddress = 1 };
    enum rowKind_t : int { instructionRow = 0, labelRow = 1, codeRangeRow = 2 };

    // One data row: what it shows, the record of its instruction (the one it stands in front of
    // for labels and separators) and, for a separator, its code range.
    struct AssemblyRow {
        rowKind_t kind = instructionRow;
        int instructionIndex = 0;
        int codeRangeIndex = -1;
    };
    // [startAddress, startAddress + size); the size is never 0.
    struct CodeRange {
        std::uint64_t startAddress = 0;
        std::uint64_t size = 0;
    };

    // The column names, which are also their catalog keys.
    static constexpr const wchar_t* kAddressColumnName = L"addressColumnName";
    static constexpr const wchar_t* kAssemblyColumnName = L"assemblyColumnName";
    // The jump target of an instruction that jumps nowhere.
    static constexpr std::uint64_t kNoJumpTarget = ~std::uint64_t(0);
    static constexpr ulmo::_color kCodeRangeColour{132, 0, 0, 255, 0};
    static constexpr ulmo::_color kLinkColour{0, 0, 255, 255, 0};

    // No rows, hexadecimal addresses, both own columns -1 until the columns are installed.
    ModelAssembly();
    ~ModelAssembly() override;

    // Takes the layout's record set (per instruction: field 0 address, 1 size, 3 jump target with
    // all ones for none, 4 label, 5 text) and builds the rows with the code ranges of the
    // target's function instance. Rows and ranges are replaced, not added to. Null, or a record
    // set with fewer fields, gives no rows; a null target gives no ranges.
    void setData(sptr_t<IRecordSet> baseRecordSet, sptr_t<quor4_2::ITarget> target);

    // Row queries. A row outside the rows answers address 0, size 0 and no jump target.
    // The address and size of the row's instruction (labels and separators: the one they stand
    // before).
    std::uint64_t getRowAddress(int row) const;
    std::uint64_t getRowInstructionSize(int row) const;
    // The jump target of an instruction row when it is the address of an instruction of the
    // view; kNoJumpTarget otherwise.
    std::uint64_t getRowJumpTarget(int row) const;
    bool hasJumpLink(int row) const { return getRowJumpTarget(row) != kNoJumpTarget; }
    bool isLabelRow(int row) const;
    bool isCodeRangeRow(int row) const;
    const std::vector<AssemblyRow>& getRows() const { return m_rows; }
    const std::vector<CodeRange>& getCodeRanges() const { return m_codeRanges; }

    // Columns and texts.
    int getAddressColumn() const { return m_addressColumn; }
    int getAssemblyColumn() const { return m_assemblyColumn; }
    // The address mode the address cells and separator texts follow at the next paint; the
    // caller refreshes the grid.
    void setAddressMode(addressMode_t mode) { m_addressMode = mode; }
    addressMode_t getAddressMode() const { return m_addressMode; }
    static int getAddressModeCount() { return 2; }
    // The address menu's item of the mode; empty for a mode other than 0 and 1.
    static std::wstring getAddressModeMenuText(int mode);
    // The assembly text of a row before tab expansion: four spaces and the instruction, the label
    // and ":", or the separator with its range's addresses (hexadecimal with lower-case digits in
    // hexAddress mode, decimal otherwise).
    std::wstring getAssemblyText(int row, addressMode_t mode) const;
    // Where the link text of the row's assembly cell lies, its indentation left out: left and
    // right edges in pixels from the cell's left edge (the model's own indent of the main column
    // included), measured with the main column's font; top and bottom are 0. The sub-pane adds
    // the cell's left edge for its hit test, wherever the column stands.
    ulmo::rectangle<double> getJumpLinkExtent(zindel_61::IPainter& painter, int row);

    // ModelTabular.
    void addViewColumns(ColumnHierarchy& columns) override;
    int getDataRowCount() const override { return int(m_rows.size()); }
    bool isNonMetricColumn(int column) const override;
    // Label and separator rows have no metric values; an instruction row reads its record.
    variant_t readCellValue(const sptr_t<IRecordSet>& records, const std::vector<int>& fieldMap, int row,
                            unsigned column) const override;
    // The assembly text is the main column.
    int GetMainColumn() const override { return m_assemblyColumn; }
    std::wstring GetColumnCaption(int column) const override;
    std::wstring GetCellText(int row, int column) const override;
    // Numbers to the right: 34 for the address column, otherwise ModelTabular's.
    int GetCellAlignment(int row, int column) const override;
    // ModelTabular's styling; a separator's unselected assembly cell in kCodeRangeColour.
    void GetCellStyle(int row, int column, zindel_61::TextStyle& style, ulmo::_color& textColour,
                      ulmo::_color& backColour, int state) override;
    // A link cell (assembly column, a row with a jump link, a grid control to ask for its cell
    // space): the instruction underlined, in kLinkColour unless selected, inside the link's
    // extent; every other cell is ModelTabular's.
    void DrawCell(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int row, int column, int state,
                  bool& drawDefault) override;

private:
    void buildRows(const sptr_t<quor4_2::ITarget>& target);
    void collectCodeRanges(const sptr_t<quor4_2::ITarget>& target);
    const AssemblyRow* rowAt(int row) const;
    std::wstring addressText(std::uint64_t address) const;
    // The link's extent from the left edge of the cell's content (after the indent).
    ulmo::rectangle<double> linkExtentInContent(zindel_61::IPainter& painter, int row);

    zindelfrw_61::CLabelLayout m_layout;
    addressMode_t m_addressMode = hexAddress;
    sptr_t<IRecordSet> m_baseRecordSet;
    sptr_t<quor4_2::IField> m_addressField;
    sptr_t<quor4_2::IField> m_sizeField;
    sptr_t<quor4_2::IField> m_jumpTargetField;
    sptr_t<quor4_2::IField> m_labelField;
    sptr_t<quor4_2::IField> m_textField;
    std::vector<AssemblyRow> m_rows;
    std::vector<CodeRange> m_codeRanges;
    // Ascending, without repeats: the instructions' own start addresses, for the jump links.
    std::vector<std::uint64_t> m_instructionAddresses;
    int m_addressColumn = -1;
    int m_assemblyColumn = -1;
};

} // namespace brisel_2_9
