// Reference counting for the file finder's objects, shared by the finder and by objects made
// elsewhere in its place (the tests' scripted files): the thread whose release reaches zero deletes.
#pragma once

#include <atomic>

namespace TV_2_8 {

template <class I> class Counted : public I {
public:
    void* queryInterface(const char*) override { return nullptr; }
    unsigned addRef() override { return m_refs.fetch_add(1) + 1; }
    unsigned releaseRef() override
    {
        const unsigned left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    // Takes a reference unless the count has already reached zero: an object on its way out is
    // never revived.
    bool tryAddRef()
    {
        unsigned refs = m_refs.load();
        while (refs != 0) {
            if (m_refs.compare_exchange_weak(refs, refs + 1))
                return true;
        }
        return false;
    }
    virtual ~Counted() = default;

private:
    std::atomic<unsigned> m_refs{0};
};

} // namespace TV_2_8
