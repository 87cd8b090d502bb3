// Holder for the file finder's interfaces, which count references through their own virtual
// operations (the second entry adds a reference, the third drops one).
#pragma once

#include <utility>

namespace TV_2_8 {

// Root of the file finder's counted interfaces.
class IReferenced {
public:
    virtual void* queryInterface(const char* name) = 0;
    virtual unsigned addRef() = 0;
    virtual unsigned releaseRef() = 0;

protected:
    ~IReferenced() = default;
};

template <class I> class ObjectPtr {
public:
    ObjectPtr() noexcept = default;
    explicit ObjectPtr(I* p) : m_p(p)
    {
        if (m_p)
            m_p->addRef();
    }
    ObjectPtr(const ObjectPtr& other) : ObjectPtr(other.m_p) {}
    ObjectPtr(ObjectPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    virtual ~ObjectPtr() { reset(); }

    // Assigning the pointer already held changes nothing.
    ObjectPtr& operator=(const ObjectPtr& other)
    {
        assign(other.m_p);
        return *this;
    }
    ObjectPtr& operator=(ObjectPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    ObjectPtr& operator=(I* p)
    {
        assign(p);
        return *this;
    }

    void reset()
    {
        I* p = std::exchange(m_p, nullptr);
        if (p)
            p->releaseRef();
    }

    I* get() const noexcept { return m_p; }
    I* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    void assign(I* p)
    {
        if (p == m_p)
            return;
        if (p)
            p->addRef();
        I* old = std::exchange(m_p, p);
        if (old)
            old->releaseRef();
    }

    I* m_p = nullptr;
};

} // namespace TV_2_8
