// Inlined into demo::work() (inline_work.cpp) from another file.
static inline __attribute__((always_inline)) int headerHelper(int x)
{
    int r = x * 7;
    r ^= r >> 3;
    return r;
}
