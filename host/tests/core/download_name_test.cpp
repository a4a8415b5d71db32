#include <gtest/gtest.h>

#include <string>

#include "download_name.hpp"

using namespace std::string_literals;

TEST(DownloadName, NumbersGoBeforeTheExtensionAndNeverLeaveTheFolder) {
    struct Case {
        std::string suggested;
        unsigned attempt;
        std::string name;
    } cases[] = {
        {"korvena.png", 0, "korvena.png"},
        {"korvena.png", 1, "korvena (1).png"},
        {"korvena.png", 12, "korvena (12).png"},
        {"archive.tar.gz", 2, "archive.tar (2).gz"},
        {"noext", 3, "noext (3)"},
        {"../../etc/passwd", 0, "passwd"},
        {"a\\b.png", 1, "b (1).png"},
        {"folder/", 0, "download"},
        {"", 0, "download"},
        {"..", 1, "download (1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(korvena::download_file_name(c.suggested, c.attempt), c.name)
            << c.suggested << " #" << c.attempt;
}

TEST(DownloadName, NamesAreMadeSafeToShowAndToStore) {
    const std::string a300(300, 'a');
    const std::string e_acute = "\xC3\xA9";
    std::string e200;
    for (int i = 0; i < 200; ++i) e200 += e_acute;
    std::string e125, e123;
    for (int i = 0; i < 125; ++i) e125 += e_acute;
    for (int i = 0; i < 123; ++i) e123 += e_acute;
    struct Case {
        std::string suggested;
        unsigned attempt;
        std::string name;
    } cases[] = {
        // Never hidden.
        {".bash_profile", 0, "bash_profile"},
        {"...", 0, "download"},
        {"..hidden.png", 1, "hidden (1).png"},
        // No control characters: C0, DEL and C1.
        {"a\nb\x1b[1m.png", 0, "ab[1m.png"},
        {"a\0b\x7f\xC2\x85.png"s, 0, "ab.png"},
        {"\t\r\n", 0, "download"},
        // No marks that reorder text: overrides, embeddings, isolates and the directional marks.
        {"x\u202Egnp.exe", 0, "xgnp.exe"},
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u200E\u200F\u061Cname.png", 0,
         "name.png"},
        // No separators that break the line, nothing of no width, no blank-looking fillers.
        {"line\u2028para\u2029.png", 0, "linepara.png"},
        {"\uFEFFzero\u200Bwidth\u2060.png", 0, "zerowidth.png"},
        {"report.pdf\u3164\u3164\u3164.exe", 0, "report.pdf.exe"},
        {"a\u115F\u1160\uFFA0.png", 0, "a.png"},
        {"\u3164", 0, "download"},
        // Other characters stay; bytes that are no UTF-8 become U+FFFD.
        {"caf\xC3\xA9 \xE2\x80\x94 1.png", 0, "caf\xC3\xA9 \xE2\x80\x94 1.png"},
        {"\xFF.png", 0, "\xEF\xBF\xBD.png"},
        // At most 255 bytes, the extension kept, characters never cut in half.
        {a300 + ".png", 0, std::string(251, 'a') + ".png"},
        {a300 + ".png", 12, std::string(246, 'a') + " (12).png"},
        {a300, 0, std::string(255, 'a')},
        {e200 + ".png", 0, e125 + ".png"},
        {e200 + ".png", 3, e123 + " (3).png"},
        // An "extension" that leaves no room for a name is not kept as one.
        {"a." + a300, 0, "a." + std::string(253, 'a')},
    };
    for (const Case& c : cases) {
        std::string name = korvena::download_file_name(c.suggested, c.attempt);
        EXPECT_EQ(name, c.name) << c.suggested << " #" << c.attempt;
        EXPECT_LE(name.size(), 255u);
    }
}
