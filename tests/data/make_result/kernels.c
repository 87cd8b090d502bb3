/* A small program for the brisel-make-result tests. */
int add(int a, int b)
{
    return a + b;
}

void spin(volatile int* flag)
{
    while (!*flag) {
    }
}

int sum(const int* values, int count)
{
    int total = 0;
    for (int i = 0; i < count; ++i)
        total = add(total, values[i]);
    return total;
}

int main(void)
{
    static const int values[] = {1, 2, 3};
    volatile int flag = 1;
    spin(&flag);
    return sum(values, 3);
}
