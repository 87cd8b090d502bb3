// The kind of file a file-search question is about. The callbacks map the finder's file types to
// it, the task uses it for the panel's search key and the panel for its buttons.
#pragma once

namespace brisel_2_9 {

enum file_kind_t {
    FILE_KIND_SOURCE = 0,
    FILE_KIND_BINARY = 1,
    FILE_KIND_SYMBOL = 2,
};

} // namespace brisel_2_9
