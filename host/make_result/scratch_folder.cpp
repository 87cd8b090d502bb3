/*
 * Makes a scratch folder with mkdtemp and records it with stop_cleanup, so that a stop signal
 * removes it; the destructor removes the tree itself and then drops the record.
 */
#include "make_result/scratch_folder.h"

#include <stdio.h>
#include <stdlib.h>

#include "make_result/stop_cleanup.h"

namespace brisel_make_result {

ScratchFolder::~ScratchFolder()
{
    // Empty when create() was never called or failed: there is nothing to remove, and no record.
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    if (ec)
        fprintf(stderr, "brisel-make-result: warning: cannot remove the scratch folder %s: %s\n", m_path.c_str(),
                ec.message().c_str());
    stop_cleanup::SignalsHeld held;
    stop_cleanup::forget(m_record);
}

bool ScratchFolder::create(const std::filesystem::path& prefix)
{
    std::string pattern = prefix.string() + "-XXXXXX";
    // Held across mkdtemp and remember(), so that no stop comes after the folder exists but before
    // it is recorded.
    stop_cleanup::SignalsHeld held;
    if (!mkdtemp(pattern.data()))
        return false;
    m_path = pattern;
    m_record = stop_cleanup::remember(m_path, stop_cleanup::REMOVE_TREE);
    return true;
}

} // namespace brisel_make_result
