/* Calls one delay-loaded function through its import slot, as every caller of a system
   DLL function declared for import does. The delay-import check's own test links it twice:
   with our delay-import library, and with one as dlltool writes it (see tests/CMakeLists.txt). */
#include <windows.h>
#include <shellapi.h>

int main(void) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    LocalFree(arguments);
    return count;
}
