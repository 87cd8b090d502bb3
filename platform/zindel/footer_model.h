// The footer row of a grid: one text and alignment per model column. The grid control draws the
// footer from it and repaints the footer when m_footerChanged is emitted (the tabular model emits
// it after recomputing its selection totals).
#pragma once

#include <string>

#include "olmix/signal.h"

namespace zindelgrid_61 {

class IFooterModel {
public:
    olmix2::signal_t<> m_footerChanged;

    virtual ~IFooterModel();
    virtual std::wstring GetFooterText(int column) const = 0;
    // A zindel_61::alignment_t code.
    virtual int GetFooterAlignment(int column) const = 0;
    // Reserved for the grid control; the kit's defaults do nothing.
    virtual void FooterHook3(int, int, int, int) = 0;
    virtual void FooterHook4(int, int) = 0;
    virtual void FooterHook5(int, int, int, int, int) = 0;
    virtual void FooterHook6(int, int, int, int) = 0;
};

} // namespace zindelgrid_61
