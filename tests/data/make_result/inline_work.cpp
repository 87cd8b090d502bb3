#include "inline_helper.h"

namespace demo {

// Inlined into work() from this file, above it.
auto sameFileHelper = [](int x) {
    int r = x + 11;
    r *= r;
    return r;
};

template <class T> __attribute__((noinline)) T work(T n)
{
    T s = headerHelper(n);
    for (T i = 0; i < n; ++i)
        s += sameFileHelper(i);
    return s;
}

} // namespace demo

int main(int argc, char**)
{
    return demo::work(argc);
}
