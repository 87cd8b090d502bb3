/* A 32-bit program loaded at 0x58000000, built freestanding (no C library needed): objdump writes
   its addresses so that they fill their column, with no blank before them. */
int counter;

__attribute__((noinline)) int work(int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += i * counter;
    return sum;
}

void _start(void)
{
    counter = work(7);
    for (;;) {
    }
}
