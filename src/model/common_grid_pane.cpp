/*
 * Implements the int-keyed grid model's column behaviour: localized captions, alignment,
 * per-column formats and widths, hiding and showing columns, the data-of-interest cell colour and
 * the area background. Column records live in m_columns, and reinstallModel copies them into
 * m_headerModel and hands it to the grid control. Hiding and showing first read m_headerModel back
 * into m_columns. A change reaches the control through m_rowsChanged, then m_gridChanged, then an
 * UPDATE_ROWS update, with m_gridControl read again after the signals; the destructor must release
 * the control before the formatter.
 */
#include "model/common_grid_pane.h"

#include <algorithm>
#include <cstdint>

#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "stavro/stavro.h"
#include "tarn/result.h"
#include "vantri/common_messages.h"
#include "vantri/picture.h"
#include "zindel/sys_palette.h"

namespace vantri_1_4 {

namespace {

// The narrowest width OnSetColumnOptimalWidth gives a column without a bar format.
constexpr int kMinimumWidth = 40;
// The narrowest width OnInitInt leaves the main column, however little space remains.
constexpr int kMainColumnMinimumWidth = 200;

} // namespace

// Header types 0 and 1 form group 0, the only group GetCellAlignment aligns as text; types 2 and 4
// form group 1, types 3 and 5 group 2, type 7 group 3, and any other type gives -1.
int columnTypeGroup(int headerType)
{
    switch (headerType) {
    case 0:
    case 1:
        return 0;
    case 2:
    case 4:
        return 1;
    case 3:
    case 5:
        return 2;
    case 7:
        return 3;
    default:
        return -1;
    }
}

CommonGridPane<int>::CommonGridPane(const DoiDescriptor& doi) : m_formatter(std::make_unique<Formatter>()), m_doi(doi)
{
    // Without wx set up (a headless test) the picture has no bitmap and the marker stays empty.
    const olmix2::sptr_t<Picture> picture = getCommonPicture(L"bitmap-doi-11x11");
    if (picture && picture->getBitmap().IsOk())
        zindel_61::convert::fill_xpm_from_wximage(m_doiIcon, picture->getBitmap().ConvertToImage());
}

CommonGridPane<int>::~CommonGridPane()
{
    // The control goes first: it points at this model's interfaces.
    m_gridControl.reset();
    // The formatter goes only after the control, which GetCellStyle reaches through it while the
    // control is alive.
    m_formatter.reset();
}

std::wstring CommonGridPane<int>::GetColumnCaption(int column) const
{
    // The main column always has an empty caption.
    if (column == GetMainColumn())
        return {};
    std::wstring caption = m_columns.getColumnCaption(column);
    // A negative column has no record and is localized with kind 0.
    const Column* record = column >= 0 ? m_columns.get(column) : nullptr;
    localizeCaption(caption, record ? record->m_kind : 0);
    return caption;
}

int CommonGridPane<int>::GetCellAlignment(int /*row*/, int column) const
{
    const Column* record = m_columns.get(column);
    // An unknown column, like any group other than 0, is aligned as a number.
    return record && columnTypeGroup(record->m_headerType) == 0 ? zindel_61::ALIGN_TEXT_CELL
                                                                : zindel_61::ALIGN_NUMBER_CELL;
}

void CommonGridPane<int>::Clear()
{
    m_columns.clear();
    m_headerModel.RemoveAllChildren();
    // The column records and header children are cleared before the base model's rows.
    zindelgrid_61::CHierarchicalModel<int>::Clear();
}

std::wstring CommonGridPane<int>::getColumnFormat(int column) const
{
    const Column* record = m_columns.get(column);
    return record ? record->m_format : std::wstring();
}

bool CommonGridPane<int>::SetColumnFormat(int column, const std::wstring& format)
{
    // A sub-column shares its format with its siblings: setting one sets every next-level child of
    // its parent, while a top-level column (parent < 0) changes alone.
    const int parent = m_columns.getParent(column);
    const std::vector<int> affected = parent < 0 ? std::vector<int>{column} : m_columns.getNextLevelChildren(parent);
    for (int c : affected) {
        Column* record = m_columns.get(c);
        if (!record)
            continue;
        record->m_format = format;
        if (m_header) {
            const int position = m_header->GetVisibleIndex(c);
            // A hidden column has no visible position (-1), so its width is left as it was.
            if (position != -1)
                OnSetColumnOptimalWidth(position);
        }
    }
    // Without a control the formats are already stored, but false is answered and nothing is
    // redrawn.
    if (!m_gridControl)
        return false;
    m_rowsChanged.emit();
    if (zindelgrid_61::IGridControl* control = m_gridControl.get())
        control->Update(zindelgrid_61::IGridControl::UPDATE_ROWS);
    return true;
}

bool CommonGridPane<int>::reinstallModel()
{
    m_columns.fillToDataModel(m_headerModel);
    zindelgrid_61::IGridControl* control = m_gridControl.get();
    if (!control)
        return false;
    control->SetModel(this, GetMainColumn(), &m_headerModel, true);
    control->ExpandLastColumn(false);
    return true;
}

bool CommonGridPane<int>::HideColumn(int column)
{
    m_columns.fillFromDataModel(&m_headerModel);
    // When the visibility cannot be set, nothing is reinstalled or signalled.
    if (!m_columns.setVisibility(column, false))
        return false;
    if (!reinstallModel())
        return false;
    return notifyModelChanged();
}

bool CommonGridPane<int>::ShowAllColumns()
{
    m_columns.fillFromDataModel(&m_headerModel);
    // Every column, not just the top level: a hidden sub-column must come back too.
    for (int c = 0; c < m_columns.getColumnCount(); ++c)
        m_columns.setVisibility(c, true);
    if (!reinstallModel())
        return false;
    return notifyModelChanged();
}

bool CommonGridPane<int>::notifyModelChanged()
{
    if (!m_gridControl)
        return false;
    m_rowsChanged.emit();
    m_gridChanged.emit();
    // A receiver may have let the control go meanwhile.
    if (zindelgrid_61::IGridControl* control = m_gridControl.get())
        control->Update(zindelgrid_61::IGridControl::UPDATE_ROWS);
    return true;
}

void CommonGridPane<int>::localizeCaption(std::wstring& caption, int flags) const
{
    if (caption.empty())
        return;
    // The current result is preferred for display names; the first result stands in without one.
    const tarn_1_18::Result* result = m_result ? m_result : m_firstResult;
    const stavro::IConfigDescriptorRegistry* registry = stavro::IConfigDescriptorRegistry::get();
    // Without a registry the nil catalog is used, so every part falls through to the result or
    // stays as written.
    const SOVA_2_9::catalog_t* catalog =
        registry ? stavro::getMessageCatalog(registry->getMessageCatalogName(2)) : SOVA_2_9::catalog_t::nil();

    std::vector<std::wstring> parts;
    // Each ':'-separated part is looked up on its own: in the catalog, then as the result's
    // display name, else kept as is. If the catalog knows "A" as "X" and nothing knows "B", "A:B"
    // becomes "X:B".
    boost::algorithm::split(parts, caption, [](wchar_t c) { return c == L':'; });
    std::wstring out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::wstring text = catalog->message(parts[i]).as_ustring();
        if (text.empty() && result)
            text = result->get_escaped_tarn_display_name(parts[i]);
        out += text.empty() ? parts[i] : text;
        if (i + 1 < parts.size())
            out += L':';
    }
    caption = out;

    // The result-name replacement below runs only when a first or second result is set.
    if (!m_firstResult && !m_secondResult)
        return;
    // The replacement also inserts a space after the colon, so ":" plus the generic result label
    // becomes ": " plus the result's own name.
    if (flags == Column::KIND_FIRST_RESULT && !m_firstResultName.empty())
        boost::algorithm::replace_all(caption, L":" + getCommonMessage(std::string("%Result 1")),
                                      L": " + m_firstResultName);
    else if (flags == Column::KIND_SECOND_RESULT && !m_secondResultName.empty())
        boost::algorithm::replace_all(caption, L":" + getCommonMessage(std::string("%Result 2")),
                                      L": " + m_secondResultName);
}

void CommonGridPane<int>::GetCellStyle(int /*row*/, int column, zindel_61::TextStyle& /*style*/,
                                       ulmo::_color& /*textColour*/, ulmo::_color& backColour, int state)
{
    // A negative m_doiColumn means no column is coloured; selected cells keep the selection
    // background.
    if (column == m_doiColumn && m_doiColumn >= 0 && !(state & STATE_SELECTED))
        backColour = m_formatter->getDoiColor();
}

void CommonGridPane<int>::DrawAreaBackground1(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int,
                                              int, bool& drawDefault)
{
    painter.SetBrush(zindel_61::GetSysPalette().GetColour(zindel_61::SysPalette::SYS_WINDOW),
                     zindel_61::IPainter::BRUSH_SOLID);
    painter.FillRect(rect.left, rect.top, rect.right, rect.bottom);
    // Clearing drawDefault keeps the grid's default background from painting over the system
    // window colour.
    drawDefault = false;
}

void CommonGridPane<int>::DrawAreaBackground2(zindel_61::IPainter& painter, const ulmo::rectangle<double>& rect, int a,
                                              int b, bool& drawDefault)
{
    // Both areas get the same background.
    DrawAreaBackground1(painter, rect, a, b, drawDefault);
}

void CommonGridPane<int>::OnSetColumnOptimalWidth(int position)
{
    if (!m_header)
        return;
    const int column = m_header->GetModelIndex(position);
    if (column < 0)
        return;
    const std::wstring format = getColumnFormat(column);
    int width = 0;
    // "Bar" gets exactly the bar width; the three combined formats get the optimal text width plus
    // a bar; any other format gets its optimal width but at least 40, so an optimal 25 becomes 40.
    if (format == L"Bar")
        width = Formatter::kBarWidth;
    else if (format == L"TimeAndBar" || format == L"CountsAndBar" || format == L"PercentsAndBar")
        width = m_header->GetColumnOptimalWidth(position, false) + Formatter::kBarWidth;
    else
        width = std::max(m_header->GetColumnOptimalWidth(position, false), kMinimumWidth);
    m_header->SetColumnWidth(position, width);
}

void CommonGridPane<int>::OnInitInt(IHeader* header, int width)
{
    if (!header || header->GetColumnCount() <= 0)
        return;
    const int mainColumn = GetMainColumn();
    int mainPosition = -1;
    std::int64_t others = 0;
    // Every column is first set to its optimal width, and all columns but the main one are summed
    // as others.
    for (int position = 0; position < header->GetColumnCount(); ++position) {
        OnSetColumnOptimalWidth(position);
        if (mainColumn >= 0 && header->GetModelIndex(position) == mainColumn)
            mainPosition = position;
        else
            others += header->GetColumnWidth(position);
    }
    // Without the main column in the header there is no column to take the remaining space.
    if (mainPosition < 0)
        return;
    // With width 1000 and others 700 the main column gets 300; with others 900 it gets the minimum
    // 200. The 64-bit sum of the widths cannot overflow.
    const std::int64_t rest = std::int64_t(width) - others;
    header->SetColumnWidth(mainPosition, int(std::clamp<std::int64_t>(rest, kMainColumnMinimumWidth, INT32_MAX)));
}

} // namespace vantri_1_4
