#include <gtest/gtest.h>

#include "download_name.hpp"

TEST(DownloadName, NumbersGoBeforeTheExtensionAndNeverLeaveTheFolder) {
    struct Case {
        const char* suggested;
        unsigned attempt;
        const char* name;
    } cases[] = {
        {"korvena.png", 0, "korvena.png"},
        {"korvena.png", 1, "korvena (1).png"},
        {"korvena.png", 12, "korvena (12).png"},
        {"archive.tar.gz", 2, "archive.tar (2).gz"},
        {".hidden", 1, ".hidden (1)"},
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
