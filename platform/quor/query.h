// Metric queries of the data-view provider. A record-set provider is made for a profile query and
// one or two results; each of its queries names a data path, one level with its key field, and
// optionally a filter, and its execution answers one record per key with the metric sums. The
// configuration asks it for totals, the layouts for the metric records of their views.
//
// Levels and their key fields:
//   ".code_loc"                    "rva"       one record per instruction address
//   ".code_loc.src_loc"            "line"      one record per source line
//   ".code_loc.mod_seg.mod_file"   "bin_name"  one record per binary (by name)
// Condition fields (see IFileEntry): ".code_loc.mod_seg.mod_file" (binary id),
// ".code_loc.mod_seg.mod_file.bin_name" (binary name), ".code_loc.src_loc.src_file" (source id),
// ".code_loc.src_loc.src_file.path" and ".code_loc.src_loc.src_file.name" (source path and name).
// Ids belong to the first result; in difference mode they are matched in the second result by the
// name and path they stand for, never by id.
#pragma once

#include "olmix/object_interface.h"
#include "olmix/sptr.h"
#include "olmix/variant.h"
#include "quor/progress.h"
#include "quor/record_set.h"

namespace quor4_2 {

inline constexpr const wchar_t* kInstructionLevel = L".code_loc";
inline constexpr const wchar_t* kSourceLineLevel = L".code_loc.src_loc";
inline constexpr const wchar_t* kModuleLevel = L".code_loc.mod_seg.mod_file";
inline constexpr const wchar_t* kSourceFileLevel = L".code_loc.src_loc.src_file";

class IQueryLevel : public olmix2::object_interface_t {
public:
    // Makes the field the level's key. The value and the flag are accepted for the interface's
    // sake and change nothing.
    virtual int addField(const wchar_t* name, const wchar_t* value, bool flag) = 0;
};

class IQueryFilter : public olmix2::object_interface_t {
public:
    // Keeps only the records whose field equals the value (an integer id or a wide text). The flag
    // is accepted for the interface's sake.
    virtual int addCondition(const wchar_t* field, const olmix2::variant_t& value, bool flag) = 0;
};

class IRecordSetQuery : public olmix2::object_interface_t {
public:
    // The call-site path (see the factory) whose function instance scopes the instruction level.
    virtual int setDataPath(const wchar_t* path) = 0;
    // One level per query; the flags must be 0.
    virtual int addLevel(olmix2::sptr_t<IQueryLevel>& level, const wchar_t* path, int flags) = 0;
    // A null or empty name gives a filter for conditions; a name applies the selection filter
    // that createTarget registered under it (QR_UNKNOWN_FILTER when there is none).
    virtual int createFilter(olmix2::sptr_t<IQueryFilter>& filter, const wchar_t* name) = 0;
    // Runs the query: the key field first, then one field per metric ("…:Result 1" and
    // "…:Result 2" in difference mode), records ascending by key. The progress object is polled
    // while the engine works; the flag is accepted for the interface's sake.
    virtual int execute(olmix2::sptr_t<IRecordSet>& out, olmix2::sptr_t<IProgress> progress, bool flag) = 0;
};

class IRecordSetProvider : public olmix2::object_interface_t {
public:
    // The name is accepted for the interface's sake; callers pass null.
    virtual int createQuery(olmix2::sptr_t<IRecordSetQuery>& query, const wchar_t* name = nullptr) = 0;
};

} // namespace quor4_2
