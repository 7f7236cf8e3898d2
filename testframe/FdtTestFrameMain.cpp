#include <windows.h>
#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 2 && wcscmp(argv[1], L"register") == 0)
        return 0;
    std::fprintf(stderr, "usage: FdtTestFrame register|run\n");
    return 2;
}
