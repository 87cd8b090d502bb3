// The provider's own record set: immutable columns shared by the record set and its fields.
// Built once by a view or a query on one thread, then handed out read-only. Internal to the
// provider; callers see IRecordSet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "olmix/ref_counter.h"
#include "quor/field_naming.h"
#include "quor/record_set.h"

namespace quor4_2::detail {

struct Column {
    std::wstring name;
    field_type_t type = FT_UNKNOWN;
    std::vector<olmix2::variant_t> values; // one per record
};

struct Table {
    std::vector<Column> columns;
    std::size_t recordCount = 0;
};

// Wraps a finished table; the table must not change afterwards.
olmix2::sptr_t<IRecordSet> makeRecordSet(std::shared_ptr<const Table> table);

// The properties bag of a field of that name and type.
olmix2::variant_bag_t fieldProperties(const std::wstring& name, field_type_t type);

} // namespace quor4_2::detail
