/* A library's exported functions between static ones, in the order written (built with
   -fno-toplevel-reorder). With MOVED, api_one is defined after helper_t instead: the same code and
   the same code sections, api_one where helper_t was. With WITH_MAIN, a program that exports its
   functions (-rdynamic). */
__attribute__((noinline)) static int helper_s(int n)
{
    return n * 7 + 3;
}

#define API_ONE                                                                                                        \
    __attribute__((noinline)) int api_one(int n)                                                                       \
    {                                                                                                                  \
        return helper_s(n) + 11;                                                                                       \
    }

#ifndef MOVED
API_ONE
#endif

__attribute__((noinline)) static int helper_t(int n)
{
    return helper_s(n) - 13;
}

#ifdef MOVED
API_ONE
#endif

__attribute__((noinline)) int api_two(int n)
{
    return helper_t(n) * 2;
}

__attribute__((noinline)) int api_three(int n)
{
    return api_two(n) + helper_t(n);
}

#ifdef WITH_MAIN
int main(int argc, char** argv)
{
    (void)argv;
    return api_one(argc) + api_three(argc);
}
#endif
