// The kit's view of the desktop system: the default text style and the mouse position. Models
// take their default text style from it, the tabular sub-pane the mouse position for its tooltip.
// GetCurrentSystem answers a headless stand-in (default style, mouse at 0,0) until the grid
// control installs the desktop's own with SetCurrentSystem; tests may install a fake.
#pragma once

#include "ulmo/point.h"
#include "zindel/text_style.h"

namespace zindel_61 {

class ISystem {
public:
    virtual ~ISystem();
    virtual TextStyle GetDefaultTextStyle() const = 0;
    // In screen coordinates.
    virtual ulmo::point<int> GetMousePosition() const = 0;
};

ISystem& GetCurrentSystem();
// Not owned; null goes back to the headless stand-in. Returns the one installed before.
ISystem* SetCurrentSystem(ISystem* system);

} // namespace zindel_61
