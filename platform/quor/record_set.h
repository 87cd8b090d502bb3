// Record sets of the data-view provider: a table of fields (columns) by records (rows), read field
// by field. Granularity views hand out one record per source line or instruction, queries one
// record per key with the metric sums; the layouts link the two with AggregatedRS and the grid
// models read the cells. A record set never changes once it is handed out, so any number of
// threads may read it at once.
#pragma once

#include <cstddef>

#include "olmix/object_interface.h"
#include "olmix/sptr.h"
#include "olmix/variant.h"
#include "olmix/variant_bag.h"

namespace quor4_2 {

// Field properties: the field's path (wide text) and its field_type_t (a 32-bit integer).
inline constexpr const wchar_t* kFieldNameProperty = L"quor::RECORDSET::FIELD::NAME";
inline constexpr const wchar_t* kFieldTypeProperty = L"quor::RECORDSET::FIELD::DBTYPE";

class IField : public olmix2::object_interface_t {
public:
    virtual const olmix2::variant_bag_t& getProperties() const = 0;
    // A copy of the value of the record; the empty value past the last record.
    virtual olmix2::variant_t getValue(std::size_t record) const = 0;
};

class IRecordSet : public olmix2::object_interface_t {
public:
    virtual std::size_t getFieldCount() const = 0;
    // Null past the last field. The field keeps the record set's data alive.
    virtual olmix2::sptr_t<IField> getField(std::size_t index) const = 0;
    virtual std::size_t getRecordCount() const = 0;
};

} // namespace quor4_2
