// The kit's ISystem of the desktop: the GUI font as the default text style and the real mouse
// position. The grid control installs it (installDesktopSystem) when it is created, unless a test
// has installed a system of its own. GUI thread only.
#pragma once

#include "zindel/system.h"

namespace zindel_61 {

class DesktopSystem : public ISystem {
public:
    TextStyle GetDefaultTextStyle() const override;
    ulmo::point<int> GetMousePosition() const override;
};

// Makes the process-wide DesktopSystem current unless another system is installed already.
void installDesktopSystem();

} // namespace zindel_61
