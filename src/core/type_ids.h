// Type ids of the provider interfaces that travel in property bags ("meskID_quor4::ITarget",
// "meskID_quor4::IProgress"): registered once when the library loads, in that order, and
// withdrawn once when it unloads, the progress type first.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/sptr.h"
#include "olmix/variant_bag.h"
#include "quor/progress.h"

namespace brisel_2_9 {

unsigned targetTypeId();
unsigned progressTypeId();

// Puts the progress object into the bag under "quor::propIProgress" as a typed pointer with the
// progress type id; an empty pointer gives a typed null pointer.
void registerProgressType(olmix2::variant_bag_t& bag, const sptr_t<quor4_2::IProgress>& progress);

// Registers names in order and withdraws them in reverse order when destroyed.
class TypeRegistration {
public:
    TypeRegistration(std::initializer_list<const wchar_t*> names);
    ~TypeRegistration();
    TypeRegistration(const TypeRegistration&) = delete;
    TypeRegistration& operator=(const TypeRegistration&) = delete;

    unsigned id(std::size_t index) const { return m_ids.at(index); }

private:
    std::vector<unsigned> m_ids;
};

} // namespace brisel_2_9
