// Takes the place of the modal warning window while it lives, so that no test that runs real views
// can wait on a dialog nobody closes; it counts the warnings and keeps the last one for checks.
#pragma once

#include "mirelle/warning.h"

namespace brisel_test {

class WarningRecorder {
public:
    WarningRecorder();
    ~WarningRecorder();
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    static int count();
    static const mirelle_1_0::Warning& last();
    static wxWindow* lastParent();

private:
    mirelle_1_0::WarningShower m_previous;
};

} // namespace brisel_test
