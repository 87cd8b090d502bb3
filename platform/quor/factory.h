// The performance-data factory of the data-view provider: one process-wide object that makes
// targets, data providers and record-set providers for the analysis engine's results. The
// configuration asks it for every provider object; the manager asks it for the target kinds.
//
// Call-site paths (what a target is made for), with addresses and ids in decimal or "0x" hex:
//   "function:<name>"             the first instance (lowest id) of the function of that name
//   "instance:<id>"               the function instance of that id
//   "address:<binary>:<rva>"      the instruction at the relative address in the binary of that
//                                 file name, within the function instance that holds it
//   "source:<path>:<line>"        the line of the source file recorded under that path (the
//                                 path may hold ":"; the line follows the last one), within the
//                                 function instance whose function covers the line
// The first two make "tn_function_instance" targets, the others "tn_code_location" and
// "tn_source_location" targets.
#pragma once

#include "olmix/sptr.h"
#include "olmix/variant_bag.h"
#include "quor/data_provider.h"
#include "quor/query.h"
#include "quor/target.h"
#include "tarn/profile_query.h"

namespace tarn_1_18 {
class Result;
}

namespace quor4_2 {

class QUORPerfFactory {
public:
    // The kinds of target this provider makes, owned by the library.
    static const wchar_t* const* getSupportedTargetTypes(unsigned& count);

    // Makes the target the resolved call-site path names (the call-site path when the resolved
    // one is null or empty) in the result. With a filter name, also registers a selection filter
    // of that name process-wide that keeps the samples of the target's function instance; it
    // lives as long as a target made with it. The filter kind is accepted for the interface's
    // sake. QR_OK, or QR_BAD_CALLSITE_PATH, QR_TARGET_NOT_FOUND, QR_ENGINE_ERROR,
    // QR_RESULT_DAMAGED, QR_INVALID_ARGUMENT.
    int createTarget(olmix2::sptr_t<ITarget>& out, const wchar_t* callsitePath, const wchar_t* resolvedCallsitePath,
                     const wchar_t* filterKind, const wchar_t* filterName, const tarn_1_18::Result* result) const;

    // The bag must hold one of this provider's targets under kTargetProperty, typed with the id of
    // kTargetTypeName (QR_MISSING_PROPERTY otherwise).
    int createDataProvider(olmix2::sptr_t<IDataProvider>& out, const olmix2::variant_bag_t& properties) const;

    // Metric fields follow the query's metric paths, or every metric of the result in tree order
    // when it names none; a second result turns on difference mode.
    int createRecordSetProvider(olmix2::sptr_t<IRecordSetProvider>& out, const tarn_1_18::tn_profile_query& query,
                                const tarn_1_18::Result* first, const tarn_1_18::Result* second) const;
};

// The process-wide factory; callers neither hold nor release it.
QUORPerfFactory* createQUORPerfFactory();

} // namespace quor4_2
