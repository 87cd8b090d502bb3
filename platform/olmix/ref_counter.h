// Counting base for reference-counted classes: ref_counter_t<I> implements the object head of I.
// Counts change from the GUI thread and the service thread at once, so they are atomic; the thread
// whose release reaches zero destroys the object.
#pragma once

#include "olmix/object_interface.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace olmix2 {

template <class I = object_interface_t> class ref_counter_t : public I {
public:
    ref_counter_t() noexcept : m_refCount(0) {}

    // Lets a counted class pass constructor arguments on to a base that needs them.
    template <class A0, class... A>
    requires(!std::is_same_v<std::remove_cvref_t<A0>, ref_counter_t>) explicit ref_counter_t(A0&& a0, A&&... a)
        : I(std::forward<A0>(a0), std::forward<A>(a)...), m_refCount(0)
    {
    }

    // A copy is a new object that nobody references yet.
    ref_counter_t(const ref_counter_t& other) : I(other), m_refCount(0) {}

    // Each object keeps counting its own references.
    ref_counter_t& operator=(const ref_counter_t& other)
    {
        I::operator=(other);
        return *this;
    }

    unsigned add_ref() const override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    unsigned release() const override
    {
        const std::uint32_t left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    void* query() const override { return nullptr; }

    // The current count, for diagnostics and tests only: it may change at once on another thread.
    unsigned ref_count() const noexcept { return m_refCount.load(std::memory_order_acquire); }

protected:
    ~ref_counter_t() override = default;

    // Gives back a reference unless it is the last one. Answers the count left, or 0 with nothing
    // changed when the reference is the last: a class whose objects must be destroyed on one
    // thread hands that last release over to it.
    unsigned release_unless_last() const noexcept
    {
        std::uint32_t refs = m_refCount.load(std::memory_order_relaxed);
        while (refs > 1) {
            if (m_refCount.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                return refs - 1;
        }
        return 0;
    }

private:
    mutable std::atomic<std::uint32_t> m_refCount;
};

} // namespace olmix2
