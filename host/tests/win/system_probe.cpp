// Asks korvena's core for what the Windows backend gets from the system and prints the
// answer, for system_test.sh to check from outside under Wine.
//
//   system_probe key    a fresh invoke key, drawn from the system's random source

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "invoke_key.hpp"

int wmain(int argc, wchar_t** argv) {
    std::wstring_view what = argc > 1 ? argv[1] : L"";
    if (what == L"key") {
        std::printf("%s\n", korvena::InvokeKey::generate().text().c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: system_probe key\n");
    return 2;
}
