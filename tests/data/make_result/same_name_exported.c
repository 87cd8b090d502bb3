/* With same_name_static.c: an exported function helper, and a static function of that name in the
   other file, as C code has them. Built as a library, or with main() (WITH_MAIN) as a program that
   exports its functions (-rdynamic); with SWAPPED its two exported functions change places, its
   code sections staying as they are. */
int useStatic(int n);

__attribute__((noinline)) int helper(int n)
{
    return n * 3 + 1;
}

#define EXPORTED_FIRST                                                                                                 \
    __attribute__((noinline)) int exportedFirst(int n)                                                                 \
    {                                                                                                                  \
        return helper(n) + useStatic(n);                                                                               \
    }
#define EXPORTED_SECOND                                                                                                \
    __attribute__((noinline)) int exportedSecond(int n)                                                                \
    {                                                                                                                  \
        return helper(n) - useStatic(n);                                                                               \
    }

#ifdef SWAPPED
EXPORTED_SECOND
EXPORTED_FIRST
#else
EXPORTED_FIRST
EXPORTED_SECOND
#endif

#ifdef WITH_MAIN
int main(int argc, char** argv)
{
    (void)argv;
    return exportedFirst(argc) + exportedSecond(argc);
}
#endif
