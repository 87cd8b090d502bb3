/* A program with a table of constants kept in its code, as hand-written assembly does: its first
   32 bytes are zeros, which objdump leaves out ("..."), so that its first listed line lies past its
   label. */
__asm__(".text\n"
        ".globl table_zeros\n"
        ".type table_zeros, @object\n"
        "table_zeros:\n"
        ".zero 32\n"
        ".byte 1, 2, 3, 4\n"
        ".size table_zeros, 36\n");

__attribute__((noinline)) int after(int n)
{
    return n + 1;
}

int main(int argc, char** argv)
{
    (void)argv;
    return after(argc);
}
