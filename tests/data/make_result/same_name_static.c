/* See same_name_exported.c: a static function named as an exported one there. */
__attribute__((noinline)) static int helper(int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += i * n;
    return sum;
}

int useStatic(int n)
{
    return helper(n) + 2;
}
