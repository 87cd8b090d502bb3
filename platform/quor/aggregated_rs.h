// Metric records linked onto a view's records: record i holds the metric fields of base record i,
// empty where the metric query has no record for it. The layouts build one over the view's
// record set after every metric query; the grid models read it cell by cell while a later one may
// be built over the same base record set on another thread.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "olmix/ref_counter.h"
#include "olmix/sptr.h"
#include "quor/progress.h"
#include "quor/record_set.h"

namespace quor4_2 {

namespace detail {
struct Table;
}

class AggregatedRS : public olmix2::ref_counter_t<IRecordSet> {
public:
    // keyField: the base field that holds the key of each base record (0 in both views).
    // byAddressRange: a metric key counts for the base record whose [address, address + size)
    //   holds it (the base record set's field 1 is the size), so a sample inside a multi-byte
    //   instruction counts for that instruction; false matches keys exactly.
    // sumDuplicates: several metric records that land on one base record are added up; false
    //   keeps the first of them.
    AggregatedRS(olmix2::sptr_t<IRecordSet> base, int keyField, olmix2::sptr_t<IRecordSet> metrics, bool byAddressRange,
                 bool sumDuplicates);

    // Links the records; call once, before the record set is shared. QR_OK, QR_CANCELLED,
    // or QR_INVALID_ARGUMENT without a base or metric record set or on a second call.
    int init(olmix2::sptr_t<IProgress> progress);

    // The metric fields (the metric record set's fields after its key field); until init has
    // succeeded, none.
    std::size_t getFieldCount() const override;
    olmix2::sptr_t<IField> getField(std::size_t index) const override;
    // One record per base record.
    std::size_t getRecordCount() const override;

private:
    ~AggregatedRS() override;

    olmix2::sptr_t<IRecordSet> m_base;
    int m_keyField;
    olmix2::sptr_t<IRecordSet> m_metrics;
    bool m_byAddressRange;
    bool m_sumDuplicates;
    bool m_initialised = false;
    std::shared_ptr<const detail::Table> m_table;
};

} // namespace quor4_2
