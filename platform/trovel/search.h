// The file finder's handles as the module holds them: a result's search manipulator, which gives
// the search directories and the search history the file search works with. Each is counted
// through its own interface and held by ObjectPtr.
#pragma once

#include "trovel/object_ptr.h"

namespace TV_2_8 {

class IEditableSearchDirContainer : public IReferenced {
protected:
    ~IEditableSearchDirContainer() = default;
};

class ISearchHistory : public IReferenced {
protected:
    ~ISearchHistory() = default;
};

class ISearchManipulator : public IReferenced {
protected:
    ~ISearchManipulator() = default;
};

} // namespace TV_2_8
