// Stands in for the default browser in a test prefix: registered as the handler of http and
// https, it appends what the shell hands it to the file named first, one line per start.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    FILE* record = _wfopen(argv[1], L"ab");
    if (!record) return 1;
    for (int i = 2; i < argc; ++i) {
        char text[4096];
        int size =
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, nullptr, nullptr);
        if (size > 0) std::fprintf(record, "%s%s", i > 2 ? " " : "", text);
    }
    std::fprintf(record, "\n");
    std::fclose(record);
    return 0;
}
