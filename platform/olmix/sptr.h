// Intrusive smart pointer: holds exactly one reference to a counted object (add_ref on copy,
// release on reset). One sptr_t slot is used by one thread at a time; objects travel between
// threads by copying the pointer, never by sharing a slot.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace olmix2 {

template <class T> class sptr_t {
public:
    using element_type = T;

    sptr_t() noexcept = default;
    sptr_t(std::nullptr_t) noexcept {}

    // Wrapping the result of new is the normal way to create an object: its count becomes 1.
    sptr_t(T* p) : m_p(p)
    {
        if (m_p)
            m_p->add_ref();
    }

    sptr_t(const sptr_t& other) : sptr_t(other.m_p) {}
    sptr_t(sptr_t&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}

    template <class U>
    requires std::is_convertible_v<U*, T*> sptr_t(const sptr_t<U>& other) : sptr_t(static_cast<T*>(other.get())) {}

    template <class U>
    requires std::is_convertible_v<U*, T*> sptr_t(sptr_t<U>&& other)
    noexcept : m_p(other.detach()) {}

    ~sptr_t() { reset(); }

    // The new reference is taken before the old one is dropped, so assigning a pointer to itself,
    // or to an object that only the old object keeps alive, is safe.
    sptr_t& operator=(const sptr_t& other)
    {
        sptr_t(other).swap(*this);
        return *this;
    }
    sptr_t& operator=(sptr_t&& other) noexcept
    {
        sptr_t(std::move(other)).swap(*this);
        return *this;
    }
    sptr_t& operator=(T* p)
    {
        sptr_t(p).swap(*this);
        return *this;
    }
    sptr_t& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    void reset()
    {
        T* p = std::exchange(m_p, nullptr);
        if (p)
            p->release();
    }

    void swap(sptr_t& other) noexcept { std::swap(m_p, other.m_p); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // Gives up the reference without releasing it; the caller owns it.
    T* detach() noexcept { return std::exchange(m_p, nullptr); }

private:
    T* m_p = nullptr;
};

template <class T, class U> bool operator==(const sptr_t<T>& a, const sptr_t<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T> bool operator==(const sptr_t<T>& a, std::nullptr_t) noexcept
{
    return a.get() == nullptr;
}
template <class T> bool operator==(const sptr_t<T>& a, const T* b) noexcept
{
    return a.get() == b;
}

// A new reference to the same object as a derived type (Pane to PaneImpl, say).
template <class T, class U> sptr_t<T> static_sptr_cast(const sptr_t<U>& p)
{
    return sptr_t<T>(static_cast<T*>(p.get()));
}

} // namespace olmix2
