// What a tabular model needs besides its rows and columns: the grid control that shows it, the
// viewpoint parser, the session storage and the results of the view with their descriptions.
// The layouts gather it when they fill a pane and hand it through the tabular sub-pane to
// ModelTabular::setContext.
#pragma once

#include "core/sptr.h"
#include "stavro/session_storage.h"
#include "vantri/result_descriptor.h"

namespace tarn_1_18 {
class Result;
}

namespace vantri_1_4 {
class StorageParser;
}

namespace zindelgrid_61 {
class IGridControl;
}

namespace brisel_2_9 {

struct ModelContext {
    // The sub-pane's grid control; the model owns it from setContext on.
    zindelgrid_61::IGridControl* owner = nullptr;
    // The configuration's viewpoint parser, and the counted object that holds it: the model keeps
    // that object alive as long as it keeps the pointer (an update replaces a configuration's
    // data with a copy, and the original goes once nothing holds it).
    const vantri_1_4::StorageParser* storageParser = nullptr;
    sptr_t<object_interface_t> storageParserOwner;
    sptr_t<stavro::ISessionStorageAccessor> storage;
    // The single result, or the first of a difference view.
    tarn_1_18::Result* firstResult = nullptr;
    // The second result; null unless the view is a difference view.
    tarn_1_18::Result* secondResult = nullptr;
    // The manager's descriptors of the two results (stable references); their texts name the
    // results' columns in a difference view. Null reads as an empty description.
    const vantri_1_4::ResultDescriptor* firstDescriptor = nullptr;
    const vantri_1_4::ResultDescriptor* secondDescriptor = nullptr;
};

} // namespace brisel_2_9
