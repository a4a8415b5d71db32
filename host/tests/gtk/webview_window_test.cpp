// The window around the page in the real shell: the client area the page gets, what the window
// queries answer, drops from another program, and a web process that dies. Input comes from
// xdotool; the drags from a small GTK program of our own.

#include <gtest/gtest.h>

#include <gdk/x11/gdkx.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "shell_harness.hpp"

using namespace shell_harness;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string window_id() {
    return std::to_string(
        gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(main_window()))));
}

// Runs a program to its end while the shell's loop goes on (the shell has to answer it), and
// gives its standard output; a program still running at the deadline is killed.
std::string run_beside_shell(const std::vector<std::string>& argv,
                             std::chrono::milliseconds deadline = 30s) {
    std::vector<const char*> args;
    for (const std::string& arg : argv) args.push_back(arg.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!process) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
        g_error_free(error);
        return "";
    }
    struct Ended {
        bool done = false;
        std::string output;
    } ended;
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& ended = *static_cast<Ended*>(data);
            char* output = nullptr;
            if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &output, nullptr,
                                                     nullptr))
                ended.output = output ? output : "";
            g_free(output);
            ended.done = true;
        },
        &ended);
    if (!wait_until([&] { return ended.done; }, deadline)) {
        ADD_FAILURE() << argv[0] << " did not end";
        g_subprocess_force_exit(process);
        wait_until([&] { return ended.done; });
    }
    g_object_unref(process);
    return ended.output;
}

// The web processes among this process's descendants (the sandbox may stand in between).
std::vector<pid_t> web_processes() {
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        // "pid (name) state ppid ...", where the name may hold spaces and parentheses.
        std::string stat = read_file(entry.path() / "stat");
        auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        names[pid] = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
    }
    auto descends_from_us = [&](pid_t pid) {
        for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parents[pid])
            if (pid == getpid()) return true;
        return false;
    };
    std::vector<pid_t> found;
    for (const auto& [pid, name] : names)
        if (name.starts_with("WebKitWebProces") && descends_from_us(pid)) found.push_back(pid);
    return found;
}

// What the program writes on the standard error stream while this lives.
class StderrCapture {
public:
    StderrCapture()
        : path_(fs::temp_directory_path() / ("korvena-stderr-" + std::to_string(getpid()))) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(path_.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~StderrCapture() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        fs::remove(path_);
    }
    std::string text() const { return read_file(path_); }

private:
    fs::path path_;
    int saved_;
};

// Drags `data` from another program's window onto the shell's and lets go; gives what that
// program said of how the drag ended.
std::string drag_onto_window(const char* mime_type, const std::string& data) {
    const char* script = R"sh(
        "$1" "$2" "$3" & source=$!
        # Press on the source, move past the drag threshold, cross onto the page, let go.
        xdotool search --sync --onlyvisible --name '^korvena drag source$' windowmove --sync %1 850 100 \
            mousemove --sync --window %1 100 100 mousedown 1 sleep 0.2 \
            mousemove --window %1 120 110 sleep 0.2 mousemove --window %1 150 120 sleep 0.2 \
            mousemove --window "$4" 500 300 sleep 0.3 mousemove --window "$4" 400 300 sleep 0.3 mouseup 1
        wait $source)sh";
    return run_beside_shell(
        {"sh", "-c", script, "sh", KORVENA_DRAG_SOURCE, mime_type, data, window_id()});
}

void click_settings_button() {
    auto centre = page_value(R"js(
        const box = document.getElementById("openSettingsButton").getBoundingClientRect();
        return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];)js");
    ASSERT_EQ(run_beside_shell({"xdotool", "mousemove", "--window", window_id(),
                                std::to_string(int(centre[0])), std::to_string(int(centre[1])),
                                "click", "1"}),
              "");
}

// Sends keys (or a click) with xdotool, the pointer first moved into the window so that the
// keys go to it.
void press(std::vector<std::string> input) {
    std::vector<std::string> argv{"xdotool", "mousemove", "--window", window_id(), "400", "300"};
    argv.insert(argv.end(), input.begin(), input.end());
    ASSERT_EQ(run_beside_shell(argv), "");
}

// How often the window's frame clock ticks while the loop runs for `span`.
int frame_clock_ticks_over(std::chrono::milliseconds span) {
    int ticks = 0;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(main_window()));
    gulong handler = g_signal_connect(
        clock, "update",
        G_CALLBACK(+[](GdkFrameClock*, gpointer data) { ++*static_cast<int*>(data); }), &ticks);
    wait_until([] { return false; }, span);
    g_signal_handler_disconnect(clock, handler);
    return ticks;
}

// The page gets the whole client area, 800 x 600, also under a window manager and with
// GTK's own title bar. Runs first, before any test could have changed the window's size.
TEST(ClientArea, IsTheWholeWebView) {
    load_drawing_page();
    GtkWidget* view = GTK_WIDGET(main_view());
    ASSERT_TRUE(wait_until([&] { return gtk_widget_get_width(view) > 0; }));
    EXPECT_EQ(gtk_widget_get_width(view), 800);
    EXPECT_EQ(gtk_widget_get_height(view), 600);
    EXPECT_EQ(page_value("return [innerWidth, innerHeight];"), nlohmann::json({800, 600}));
    // Asked for GTK's own title bar, the window must really have it, or this proves nothing.
    if (g_strcmp0(g_getenv("GTK_CSD"), "1") == 0)
        EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(main_window()), "csd"));
}

// The window and web view queries answer from the real window and the virtual screen (one
// monitor of 1280 x 1024 at scale 1), read back here through xdotool where the X server
// knows the answer.
TEST(WindowQueries, DescribeTheWindowAndTheScreen) {
    load_drawing_page();
    ASSERT_EQ(run_beside_shell({"xdotool", "mousemove", "--sync", "321", "123"}), "");
    std::string geometry = run_beside_shell({"xdotool", "getwindowgeometry", window_id()});
    int x = -1, y = -1;
    ASSERT_EQ(std::sscanf(geometry.c_str(), "Window %*s Position: %d,%d", &x, &y), 2) << geometry;

    nlohmann::json page = page_value(R"js(
        const invoke = window.__KORVENA__.core.invoke;
        const states = {};
        for (const state of ["visible", "decorated", "resizable", "closable", "maximizable",
                             "minimizable", "enabled", "fullscreen", "minimized", "maximized",
                             "always_on_top"])
            states[state] = await invoke("plugin:window|is_" + state);
        return {
            states,
            theme: await invoke("plugin:window|theme"),
            inner: await invoke("plugin:window|inner_size"),
            outer: await invoke("plugin:window|outer_size"),
            innerAt: await invoke("plugin:window|inner_position"),
            outerAt: await invoke("plugin:window|outer_position"),
            viewAt: await invoke("plugin:webview|webview_position"),
            monitors: await invoke("plugin:window|available_monitors"),
            current: await invoke("plugin:window|current_monitor"),
            atPoint: await invoke("plugin:window|monitor_from_point", { x: 1279, y: 1023 }),
            offScreen: await invoke("plugin:window|monitor_from_point", { x: 1280, y: 0 }),
            cursor: await invoke("plugin:window|cursor_position"),
            views: await invoke("plugin:webview|get_all_webviews"),
        };)js");

    EXPECT_EQ(page["states"], (nlohmann::json{{"visible", true},
                                              {"decorated", true},
                                              {"resizable", true},
                                              {"closable", true},
                                              {"maximizable", true},
                                              {"minimizable", true},
                                              {"enabled", true},
                                              {"fullscreen", false},
                                              {"minimized", false},
                                              {"maximized", false},
                                              {"always_on_top", false}}));
    EXPECT_TRUE(page["theme"] == "light" || page["theme"] == "dark") << page["theme"];
    EXPECT_EQ(page["inner"], (nlohmann::json{{"width", 800}, {"height", 600}}));
    EXPECT_EQ(page["outerAt"], (nlohmann::json{{"x", x}, {"y", y}}));
    // The client area lies inside the window.
    const nlohmann::json &inner = page["inner"], &outer = page["outer"];
    const nlohmann::json &inner_at = page["innerAt"], &outer_at = page["outerAt"];
    EXPECT_GE(inner_at["x"], outer_at["x"]);
    EXPECT_GE(inner_at["y"], outer_at["y"]);
    EXPECT_LE(inner_at["x"].get<int>() + inner["width"].get<int>(),
              outer_at["x"].get<int>() + outer["width"].get<int>());
    EXPECT_LE(inner_at["y"].get<int>() + inner["height"].get<int>(),
              outer_at["y"].get<int>() + outer["height"].get<int>());
    EXPECT_EQ(page["viewAt"], (nlohmann::json{{"x", 0}, {"y", 0}}));

    const nlohmann::json screen{{"position", {{"x", 0}, {"y", 0}}},
                                {"size", {{"width", 1280}, {"height", 1024}}}};
    ASSERT_EQ(page["monitors"].size(), 1u) << page["monitors"];
    const nlohmann::json& monitor = page["monitors"][0];
    EXPECT_EQ(monitor["position"], screen["position"]);
    EXPECT_EQ(monitor["size"], screen["size"]);
    EXPECT_EQ(monitor["scaleFactor"], 1.0);
    EXPECT_EQ(page["current"], monitor);
    EXPECT_EQ(page["atPoint"], monitor);
    EXPECT_EQ(page["offScreen"], nullptr);
    EXPECT_EQ(page["cursor"], (nlohmann::json{{"x", 321}, {"y", 123}}));
    EXPECT_EQ(page["views"],
              (nlohmann::json::array({{{"label", "main"}, {"windowLabel", "main"}}})));
}

struct Drop {
    const char* kind;
    const char* mime_type;
    std::string data;
};

// Dragged from another program onto the window, links, files and text all stay with the
// shell: the page is neither replaced nor handed the drop, and what was offered for moving
// is not deleted.
TEST(Drops, LeaveThePageInPlace) {
    fs::path file =
        fs::temp_directory_path() / ("korvena-dropped-" + std::to_string(getpid()) + ".png");
    std::ofstream(file) << "not a picture";
    const Drop drops[] = {
        {"a link", "text/uri-list", "https://example.com/dropped\r\n"},
        {"a file", "text/uri-list", "file://" + file.string() + "\r\n"},
        {"text", "text/plain;charset=utf-8", "https://example.com/dropped as text"},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.kind);
        load_drawing_page();
        page_value(R"js(
            window.marker = "kept";
            window.dropsSeen = 0;
            document.addEventListener("drop", () => { window.dropsSeen += 1; }, true);
            return null;)js");
        EXPECT_EQ(drag_onto_window(drop.mime_type, drop.data), "drag ended, keep the data\n");
        // A navigation the drop started would be under way by now.
        wait_until([] { return false; }, 1s);
        EXPECT_STREQ(webkit_web_view_get_uri(main_view()), kDrawingPage);
        EXPECT_EQ(page_value("return [window.marker, window.dropsSeen, location.href];"),
                  nlohmann::json({"kept", 0, kDrawingPage}));
    }
    fs::remove(file);
}

// Once the page has had a key or a click, the window's frame clock goes back to rest: it ticks
// while something in the window changes, not at every frame for seconds afterwards. WebKit's
// hidden text view, which every key press passes through, blinked its caret for ten seconds
// after each one, ticking the clock 60 times a second. Measured at rest first, so that the
// page's own work after its load is not counted.
TEST(Keys, LeaveTheFrameClockAtRest) {
    load_drawing_page();
    page_value(R"js(
        window.keysUp = 0;
        addEventListener("keyup", () => { window.keysUp += 1; }, true);
        return null;)js");
    ASSERT_TRUE(wait_until([] { return frame_clock_ticks_over(500ms) == 0; }))
        << "the window's frame clock does not rest after the page's load";
    const std::vector<std::vector<std::string>> inputs{
        {"key", "shift"}, {"key", "a"}, {"key", "ctrl+z"}, {"click", "1"}};
    int keys_up = 0;
    for (const auto& input : inputs) {
        SCOPED_TRACE(input[1]);
        press(input);
        if (input[0] == "key") {
            keys_up += 1 + int(std::count(input[1].begin(), input[1].end(), '+'));
            ASSERT_TRUE(wait_until([&] { return page_value("return window.keysUp;") == keys_up; }));
        }
        // A frame or two for what the input changed; a blink would give about 60.
        EXPECT_LE(frame_clock_ticks_over(1s), 6);
    }
}

// The keys that edit text still reach a field of the page as their editing commands, which
// WebKit learns from that hidden text view, and a dead key still composes with the next.
TEST(Keys, StillEditAFieldOfThePage) {
    load_drawing_page();
    page_value(R"js(
        const field = document.createElement("input");
        field.id = "keysField";
        document.body.prepend(field);
        field.focus();
        return null;)js");
    struct Edit {
        std::vector<std::string> input;
        const char* value;
    };
    const Edit edits[] = {
        {{"type", "abcd"}, "abcd"},
        {{"key", "BackSpace"}, "abc"},
        {{"key", "Left", "Left", "X"}, "aXbc"},
        {{"key", "Home", "Y"}, "YaXbc"},
        {{"key", "End", "shift+Left", "Delete"}, "YaXb"},
        {{"key", "ctrl+Left", "Z"}, "ZYaXb"},
        {{"key", "ctrl+a", "ctrl+c", "End", "ctrl+v"}, "ZYaXbZYaXb"},
        {{"key", "ctrl+a", "BackSpace"}, ""},
        {{"key", "dead_acute", "e"}, "\u00e9"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.value);
        press(edit.input);
        EXPECT_TRUE(wait_until(
            [&] {
                return page_value("return document.getElementById('keysField').value;") ==
                       edit.value;
            },
            5s))
            << page_value("return document.getElementById('keysField').value;");
    }
}

// A web process that dies (here killed) is replaced: the page is loaded anew, answers and
// takes clicks again, and the program says so in one line.
TEST(WebProcess, ThatDiesIsReplacedWithThePageReloaded) {
    load_drawing_page();
    page_value("window.marker = 'old document'; return null;");
    std::vector<pid_t> processes = web_processes();
    ASSERT_FALSE(processes.empty());
    StderrCapture stderr_capture;
    for (pid_t pid : processes) ASSERT_EQ(kill(pid, SIGKILL), 0);

    EXPECT_TRUE(wait_until(
        [] {
            auto page = await_page(
                "return location.href === 'korvena://localhost/' && "
                "document.readyState === 'complete' && window.marker === undefined;",
                nullptr, 2s);
            return page->value == true;
        },
        30s))
        << "the page did not answer after its web process died";
    EXPECT_STREQ(webkit_web_view_get_uri(main_view()), kDrawingPage);
    EXPECT_NE(stderr_capture.text().find("the web process crashed; reloading the page in 0.25 s\n"),
              std::string::npos)
        << stderr_capture.text();

    click_settings_button();
    EXPECT_TRUE(wait_until([] {
        return page_value("return settingsModal.classList.contains('modal-visible');") == true;
    }));
}

// A web process killed at every start: the host stays up, each reload waits longer than the
// one before until they come only at the longest delay, one line each, and once the processes
// are left alone the page is back. Each process is killed once it has run for half a second
// and has committed the page. A process that dies before it has told WebKit its process id
// through the sandbox makes WebKit end the host on the spot ("readPIDFromPeer: Unexpected
// short read from PID socket"), a fault inside WebKit that the host has no hook for; that
// exchange comes first in a new process, about 85 ms after it appears on a quiet machine but
// past half a second on a loaded one, and a process that has committed a page is past it. It
// runs in a process of its own (see gtk_tests.cmake): the reloads of an earlier test would
// count.
TEST(WebProcess, KilledAtEveryStartBacksOffAndKeepsTheHostUp) {
    load_drawing_page();
    // The first reloads back off, the later ones come at the longest delay.
    const std::vector<std::string> expected{
        "the web process crashed; reloading the page in 0.25 s",
        "the web process crashed; reloading the page in 0.5 s",
        "the web process crashed; reloading the page in 1 s",
        "the web process crashed; reloading the page in 2 s",
        "the web process crashed; reloading the page in 4 s",
        "the web process crashed (6 times in a row); reloading the page in 4 s",
        "the web process crashed (7 times in a row); reloading the page in 4 s",
    };
    const std::vector<double> delays{0.25, 0.5, 1, 2, 4, 4, 4};
    StderrCapture stderr_capture;
    std::vector<std::string> lines;
    std::vector<std::chrono::steady_clock::time_point> seen;
    auto read_lines = [&] {
        std::istringstream text(stderr_capture.text());
        std::vector<std::string> now;
        // The web processes write to the same stream.
        for (std::string line; std::getline(text, line);)
            if (line.starts_with("the web process ")) now.push_back(line);
        while (seen.size() < now.size()) seen.push_back(std::chrono::steady_clock::now());
        lines = now;
    };
    // Whether the view's web process of the moment has committed a page: the one that loaded
    // it above has; each one that follows has once the view says so.
    bool committed = true;
    WebKitWebView* view = main_view();
    gulong on_load = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
            if (event == WEBKIT_LOAD_COMMITTED) *static_cast<bool*>(data) = true;
        }),
        &committed);
    gulong on_end =
        g_signal_connect(view, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer data) { *static_cast<bool*>(data) = false; }),
                         &committed);
    std::map<pid_t, std::chrono::steady_clock::time_point> started;
    EXPECT_TRUE(wait_until(
        [&] {
            auto now = std::chrono::steady_clock::now();
            for (pid_t pid : web_processes())
                if (auto [at, first] = started.try_emplace(pid, now);
                    committed && now - at->second >= 500ms)
                    kill(pid, SIGKILL);
            read_lines();
            return lines.size() >= expected.size();
        },
        40s));
    g_signal_handler_disconnect(view, on_load);
    g_signal_handler_disconnect(view, on_end);
    ASSERT_GE(lines.size(), expected.size()) << stderr_capture.text();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]);
        // A reload comes only after its delay, and its process dies half a second later.
        if (i > 0)
            EXPECT_GE(std::chrono::duration<double>(seen[i] - seen[i - 1]).count(),
                      delays[i - 1] + 0.5)
                << "between lines " << i << " and " << i + 1;
    }

    EXPECT_TRUE(wait_until(
        [] {
            auto page = await_page(
                "return location.href === 'korvena://localhost/' && "
                "document.readyState === 'complete';",
                nullptr, 2s);
            return page->value == true;
        },
        20s))
        << "the page did not come back once its web processes were left alone";
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return run_tests_in_shell();
}
