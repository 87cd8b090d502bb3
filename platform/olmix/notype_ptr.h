// A counted object together with the registered type id of the interface it is handed out as.
// Property bags carry objects this way; the reader checks the id before it uses the object.
#pragma once

#include "olmix/object_interface.h"

#include <utility>

namespace olmix2 {

class notype_ptr_t {
public:
    notype_ptr_t() noexcept = default;
    notype_ptr_t(const object_interface_t* p, unsigned typeId) : m_p(p), m_typeId(typeId)
    {
        if (m_p)
            m_p->add_ref();
    }
    notype_ptr_t(const notype_ptr_t& other) : notype_ptr_t(other.m_p, other.m_typeId) {}
    notype_ptr_t(notype_ptr_t&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)), m_typeId(other.m_typeId) {}
    notype_ptr_t& operator=(notype_ptr_t other) noexcept
    {
        std::swap(m_p, other.m_p);
        std::swap(m_typeId, other.m_typeId);
        return *this;
    }
    ~notype_ptr_t() { reset(); }

    void reset()
    {
        const object_interface_t* p = std::exchange(m_p, nullptr);
        if (p)
            p->release();
    }

    const object_interface_t* get() const noexcept { return m_p; }
    unsigned typeId() const noexcept { return m_typeId; }

    // The object as T when it was stored with the expected type id, else null.
    template <class T> T* as(unsigned expectedTypeId) const noexcept
    {
        if (!m_p || m_typeId != expectedTypeId)
            return nullptr;
        return dynamic_cast<T*>(const_cast<object_interface_t*>(m_p));
    }

private:
    const object_interface_t* m_p = nullptr;
    unsigned m_typeId = 0;
};

} // namespace olmix2
