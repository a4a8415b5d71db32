// The drawing page's downloads in the real shell: what the user saves reaches the download
// folder, one file for each click, named as the shell numbers them. The home folder is a
// throwaway one, so the files land there and nowhere else.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "shell_harness.hpp"

using namespace shell_harness;
namespace fs = std::filesystem;

namespace {

fs::path home;

fs::path downloads() { return home / "Downloads"; }

std::set<std::string> saved_files() {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(downloads(), error))
        names.insert(entry.path().filename().string());
    return names;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Exports that come back from the encoder close together each give their file. When the
// third picture has gone to the encoder, the page's thread is held busy, as the end of a
// stroke or a repaint of a large window holds it, until the encoder has answered all three;
// the page then gets the three answers one right after the other. A picture of noise makes
// each encoding take long enough for that, and a first export has the encoder running
// already, since a new one could not start while the thread is busy.
TEST(Downloads, ClickedQuicklyInARowEachGiveTheirFile) {
    load_drawing_page();
    page_value(R"(
      const canvas = document.getElementById('drawingCanvas');
      const ctx = canvas.getContext('2d');
      const noise = ctx.createImageData(canvas.width, canvas.height);
      const words = new Uint32Array(noise.data.buffer);
      for (let i = 0; i < words.length; i++) words[i] = (Math.random() * 0x1000000) | 0xff000000;
      ctx.putImageData(noise, 0, 0);
      document.getElementById('downloadButton').click();
      return null;)");
    ASSERT_TRUE(wait_until([] { return fs::exists(downloads() / "korvena.png"); }, 30s));
    page_value(R"(
      const post = Worker.prototype.postMessage;
      let posted = 0;
      Worker.prototype.postMessage = function (...message) {
        post.apply(this, message);
        if (++posted < 3) return;
        Worker.prototype.postMessage = post;
        const until = performance.now() + 1500;
        while (performance.now() < until);
      };
      for (let i = 0; i < 3; i++) document.getElementById('downloadButton').click();
      return null;)");

    const std::set<std::string> expected = {"korvena.png", "korvena (1).png", "korvena (2).png",
                                            "korvena (3).png"};
    // Each file is moved to its name only once it is complete.
    EXPECT_TRUE(wait_until([&] { return saved_files() == expected; }, 30s))
        << "saved: " << testing::PrintToString(saved_files());
    // No late extra file, nor one of them lost after all.
    wait_until([] { return false; }, 1s);
    ASSERT_EQ(saved_files(), expected);
    std::string first = read_bytes(downloads() / "korvena.png");
    EXPECT_EQ(first.substr(0, 8), "\x89PNG\r\n\x1a\n");
    for (const char* other : {"korvena (1).png", "korvena (2).png", "korvena (3).png"})
        EXPECT_EQ(read_bytes(downloads() / other), first) << other;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Before GLib reads the folders for the first time.
    char* made = g_dir_make_tmp("korvena-downloads-XXXXXX", nullptr);
    if (!made) return 1;
    home = made;
    g_free(made);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        g_setenv(name, home.c_str(), TRUE);
    int status = run_tests_in_shell();
    // WebKit's helper processes can still be writing their caches under the home folder as
    // the shell ends; what they leave in a temporary folder is not the test's result.
    std::error_code ignored;
    for (int attempt = 0; attempt < 5 && fs::exists(home, ignored); ++attempt) {
        if (attempt > 0) g_usleep(200'000);
        fs::remove_all(home, ignored);
    }
    return status;
}
