#include <gtest/gtest.h>

#include <string>

#include "download_origin.hpp"

namespace {

constexpr const char* kApp = "korvena://localhost";

}  // namespace

TEST(DownloadOrigin, OnlyTheAppsOwnDocumentsSaveFiles) {
    struct Case {
        const char* page;
        const char* download;
        bool saved;
    } cases[] = {
        // The page's export, and a file of the application origin.
        {"korvena://localhost/", "blob:korvena://localhost/0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
         true},
        {"korvena://localhost/index.html", "korvena://localhost/assets/picture.svg", true},
        // A frame of another origin in the app's page: its blob, or a data: address any
        // document can make.
        {"korvena://localhost/", "blob:korvena://otherhost/0f1e2d3c", false},
        {"korvena://localhost/", "blob:korvena://localhost:8080/0f1e2d3c", false},
        {"korvena://localhost/", "blob:null/0f1e2d3c", false},
        {"korvena://localhost/", "data:image/png;base64,iVBORw0KGgo=", false},
        {"korvena://localhost/", "https://example.com/korvena.png", false},
        {"korvena://localhost/", "blob:", false},
        {"korvena://localhost/", "", false},
        // The window sent to another origin, even for the app's own address.
        {"korvena://otherhost/", "blob:korvena://localhost/0f1e2d3c", false},
        {"https://example.com/", "korvena://localhost/index.html", false},
        {"", "blob:korvena://localhost/0f1e2d3c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(korvena::is_app_download(c.page, c.download, kApp), c.saved)
            << c.page << " " << c.download;
}
