/* A library whose internal function lies between two exported ones (built with
   -fno-toplevel-reorder, so the functions keep this order). */
int exportedFirst(int x)
{
    return x * 3 + 1;
}

__attribute__((noinline)) static int internalWork(int x)
{
    int sum = 0;
    for (int i = 0; i < x; ++i)
        sum += i * x;
    return sum;
}

int exportedSecond(int x)
{
    return internalWork(x) + 2;
}
