// The data provider of one target: granularity views of its code (one record per instruction,
// ".code_loc") and of its source file (one record per line, ".code_loc.src_loc"), and the files
// those views show. The layouts create a view, initialise it with the progress object and take
// its record set.
//
// Fields of the instruction view, by index: 0 "rva", 1 "size", 2 "line" (0: none),
// 3 "jump_target" (all ones: none), 4 "label", 5 "text". Of the source view: 0 "line", 1 "text".
#pragma once

#include "olmix/object_interface.h"
#include "olmix/sptr.h"
#include "olmix/variant_bag.h"
#include "quor/record_set.h"

namespace quor4_2 {

// Properties of the bag given to createDataProvider.
inline constexpr const wchar_t* kProgressProperty = L"quor::propIProgress";
inline constexpr const wchar_t* kTargetProperty = L"quor::propITarget";
inline constexpr const wchar_t* kResultDirProperty = L"quor::propITarget::resultDir";
inline constexpr const wchar_t* kClientNameProperty = L"quor::propClient::name";
// Difference mode: the target of the other result of the pair. Its stored copy of the source file
// is read when the file is on no disk and the first result stores none.
inline constexpr const wchar_t* kPairedTargetProperty = L"quor::propITarget::paired";
// Answered by getProperties; a caller may also pass where the source file lies (its path mapping's
// answer) under the source key, which the source view then tries before the recorded path. The
// source key answers the file the source view read once that view has been created.
inline constexpr const wchar_t* kBinaryFileProperty = L"quor::propITarget::binaryFile";
inline constexpr const wchar_t* kSourceFileProperty = L"quor::propITarget::sourceFile";

class IGranularityView : public olmix2::object_interface_t {
public:
    // Reads the view's records; the bag may hold the progress object under kProgressProperty.
    virtual int init(const olmix2::variant_bag_t& properties) = 0;
    // The records read by init (init runs here without a progress object when it has not run).
    virtual int getRecordSet(olmix2::sptr_t<IRecordSet>& out) = 0;
};

class IDataProvider : public olmix2::object_interface_t {
public:
    // QR_OK and a view, or a "no data for this view" code: QR_NO_CODE for ".code_loc";
    // QR_NO_SOURCE_FILE, QR_SOURCE_UNAVAILABLE or QR_NO_LINE_INFORMATION for ".code_loc.src_loc".
    // The first source view looks for the file on disk, through the file finder of the client
    // named in the properties, which may ask the user; only absolute paths are ever read.
    virtual int createView(olmix2::sptr_t<IGranularityView>& view, const wchar_t* granularityPath) = 0;
    // kBinaryFileProperty and kSourceFileProperty as wide text (empty when the target has none),
    // kResultDirProperty and kClientNameProperty as given.
    virtual olmix2::variant_bag_t getProperties() const = 0;
};

} // namespace quor4_2
