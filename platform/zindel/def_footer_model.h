// The kit's default footer model: empty texts, numbers' alignment (34). Grid models derive from
// it and answer their own texts.
#pragma once

#include "zindel/alignment.h"
#include "zindel/footer_model.h"

namespace zindelgrid_61 {

class CDefFooterModel : public IFooterModel {
public:
    std::wstring GetFooterText(int /*column*/) const override { return {}; }
    int GetFooterAlignment(int /*column*/) const override { return zindel_61::ALIGN_NUMBER_CELL; }
    void FooterHook3(int, int, int, int) override {}
    void FooterHook4(int, int) override {}
    void FooterHook5(int, int, int, int, int) override {}
    void FooterHook6(int, int, int, int) override {}
};

} // namespace zindelgrid_61
