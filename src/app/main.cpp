#include <cstdio>

int main()
{
    std::fputs("Nomira: the main window is not built yet.\n", stdout);
    return 0;
}
