// Stands in for the system's bcryptprimitives.dll in a test prefix (Wine has none): its
// ProcessPrng fills every buffer with one 8-byte pattern whose Z85 text is "HelloWorld", so a
// key drawn from it reads "HelloWorldHelloWorld".
#include <windows.h>

__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
    static const BYTE pattern[8] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    for (SIZE_T i = 0; i < size; ++i) data[i] = pattern[i % 8];
    return TRUE;
}
