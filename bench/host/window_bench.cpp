// What a user feels in korvena's own window: the real program on its real web view under a
// virtual X server, driven by real X input (XTest), timed from inside the page. Beside every
// figure stands the floor: the same window, input and timing on a bare page (two canvases, one
// plain line per movement, see bench/pages.mjs), which is the best this engine can do on this
// machine. Beside the stroke figures also stands the same picture's floor: the bare page drawing
// each movement as korvena draws it with the stroke's settings, and nothing else, which is the
// best this engine can do for that picture; beside the resize, the bare page carrying its picture
// across the new size by stretching one copy of it that it kept beforehand.
//
// Two counts of frames stand side by side: the page's own (its animation frames, which WebKit
// runs whether or not the window shows them) and the screen's (the updates of the window's
// pixels on the X server, which are what a user sees). Without WebKit's compositing the two part
// ways: the page can run four animation frames for each picture that reaches the screen.
//
// Last comes a long session: memory after many strokes, undos and redos, once the history is
// full, against what it was soon after the start.
//
//   window_bench PAGES_DIR ROUNDS [--size WxH] [--hw always|never] [--canvas on|off]
//                [--walk on|off|only] [--bursts only] [--resizes only]
//
// PAGES_DIR holds what `node bench/pages.mjs PAGES_DIR` writes. --size gives the window's size
// in logical pixels (GDK_SCALE sets the device pixel ratio); --hw and --canvas replace the
// host's rendering choice for a comparison; --walk off leaves the long session out, --walk only
// runs nothing else; --bursts only times nothing in each round but the undo and redo bursts,
// which have no floor; --resizes only times nothing but the resizes: korvena's after a few
// strokes, the marker, its undo and the marker again, as in a whole round, and the floor's with
// and without its picture. Prints a table, then `METRIC name@size ours=X floor=Y ratio=Z`, where
// ratio says how near ours comes to the floor (1 as good, below 1 worse), and for the stroke and
// resize figures also ` picture_floor=W picture_ratio=V`.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "lib.hpp"
#include "process_memory.hpp"
#include "shell_loop.hpp"

namespace fs = std::filesystem;
using shell_harness::main_view;
using shell_harness::main_window;
using Json = nlohmann::json;

namespace {

struct Options {
    fs::path pages;
    int rounds = 3;
    std::optional<std::pair<int, int>> size;
    std::optional<bool> hardware;
    std::optional<bool> canvas;
    bool walk = true;
    bool only_walk = false;
    bool only_bursts = false;
    bool only_resizes = false;
};

// Wall-clock milliseconds: the page gives its times in the same scale (its time origin plus
// its clock), so a send here and a sight there can be subtracted.
double epoch_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void pause_ms(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    shell_harness::wait_until([&] { return std::chrono::steady_clock::now() >= until; },
                              std::chrono::milliseconds(ms + 100));
}

// Set when the web process ended under the benchmark: the drawing is lost, and so is the run.
bool web_process_ended = false;

Json page(const std::string& body, std::chrono::milliseconds deadline = std::chrono::seconds(180)) {
    auto result = shell_harness::await_page(body, nullptr, deadline);
    if (web_process_ended) throw std::runtime_error("the web process crashed");
    if (!result->done) throw std::runtime_error("the page did not answer: " + body.substr(0, 80));
    if (!result->error.empty())
        throw std::runtime_error(result->error + " in: " + body.substr(0, 80));
    return result->value.value_or(nullptr);
}

// How far the page's clock (its time origin plus its clock) runs ahead of this process's wall
// clock. WebKit gives the page whole milliseconds, and in a trace of eight undos the page read
// 0.4-1.7 ms behind this clock, with the keydown's time stamp before the key's send in all
// eight; the median of a few round trips, each page reading set against the middle of its own,
// takes that out of every figure that runs from a time here to one of the page's (with it, the
// keydown came 0.2-0.8 ms after the send in nine undos of ten, 0.2 ms before in the tenth).
double page_clock_lead() {
    std::vector<double> leads;
    for (int i = 0; i < 9; ++i) {
        double before = epoch_ms();
        double read = page("return performance.timeOrigin + performance.now();").get<double>();
        leads.push_back(read - (before + epoch_ms()) / 2);
    }
    std::nth_element(leads.begin(), leads.begin() + 4, leads.end());
    return leads[4];
}

int scale() { return gtk_widget_get_scale_factor(GTK_WIDGET(main_window())); }

// Real input through the X server, sent from a thread of its own with its own connection so
// that the loop keeps running (and the page keeps drawing) while a gesture is under way.
class Input {
public:
    // Runs `steps` on the input thread and the loop until it is done; gives the time of each
    // step marked with `mark`.
    std::vector<double> run(const std::function<void(Display*, std::vector<double>&)>& steps) {
        std::atomic<bool> done = false;
        std::vector<double> marks;
        std::thread sender([&] {
            Display* display = XOpenDisplay(nullptr);
            steps(display, marks);
            XCloseDisplay(display);
            done = true;
        });
        shell_harness::wait_until([&] { return done.load(); }, std::chrono::seconds(60));
        sender.join();
        return marks;
    }

    // Where a point of the page (CSS pixels) lies on the screen.
    static std::pair<int, int> screen_point(double x, double y) {
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        Window surface = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(main_window())));
        graphene_point_t in_window;
        graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
        if (!gtk_widget_compute_point(GTK_WIDGET(main_view()), GTK_WIDGET(main_window()), &origin,
                                      &in_window))
            in_window = origin;
        int root_x = 0, root_y = 0;
        Window child;
        XTranslateCoordinates(display, surface, DefaultRootWindow(display), 0, 0, &root_x, &root_y,
                              &child);
        int s = scale();
        return {root_x + int(std::lround((in_window.x + x) * s)),
                root_y + int(std::lround((in_window.y + y) * s))};
    }

    static void move(Display* display, std::pair<int, int> at) {
        XTestFakeMotionEvent(display, -1, at.first, at.second, CurrentTime);
        XFlush(display);
    }
    static void button(Display* display, bool down) {
        XTestFakeButtonEvent(display, 1, down, CurrentTime);
        XFlush(display);
    }
    static void key(Display* display, KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
        XFlush(display);
    }
};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The times at which the window's pixels changed on the X server, seen through the DAMAGE
// extension from a connection of its own. The pointer's moves change none of them.
class ScreenUpdates {
public:
    explicit ScreenUpdates(Window window) : display_(XOpenDisplay(nullptr)) {
        int error_base = 0;
        if (!display_ || !XDamageQueryExtension(display_, &event_base_, &error_base))
            throw std::runtime_error("the X server has no DAMAGE extension");
        damage_ = XDamageCreate(display_, window, XDamageReportNonEmpty);
        XFlush(display_);
        watcher_ = std::thread([this] { watch(); });
    }
    ~ScreenUpdates() {
        stop_ = true;
        watcher_.join();
        XDamageDestroy(display_, damage_);
        XCloseDisplay(display_);
    }

    // Updates in (from, to]; those closer than 3 ms to the one before are parts of it.
    std::vector<double> between(double from, double to) {
        std::lock_guard lock(mutex_);
        std::vector<double> seen;
        for (double t : times_)
            if (t > from && t <= to && (seen.empty() || t - seen.back() > 3)) seen.push_back(t);
        return seen;
    }

private:
    void watch() {
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        while (!stop_) {
            if (XPending(display_) == 0) {
                poll(&connection, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != event_base_ + XDamageNotify) continue;
            // Emptied at once, so that the next change reports again.
            XDamageSubtract(display_, damage_, None, None);
            std::lock_guard lock(mutex_);
            times_.push_back(epoch_ms());
        }
    }

    Display* display_;
    int event_base_ = 0;
    Damage damage_ = 0;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::vector<double> times_;
    std::thread watcher_;
};

// The sizes GTK gave the web view and when: the window's frame clock's layout phase, in which
// the window allocates its children (this handler runs after the window's own). A window
// resized on the X server keeps its old size until the clock's next tick. A clock at rest
// wakes for the resize at once; a clock that ticks at every frame (as it did for ten seconds
// after each key press, until the host turned off the caret of WebKit's hidden key-binding
// view) makes a send wait from nothing to a whole frame, by where in the frame it falls, which
// the benchmark's steps before it decide, not the page: in one such run at 800 x 600, the
// drawing page's sends waited 15-17 ms in five resizes of six, the floor's 1-2 ms in all six,
// while from the layout on both had the picture back within 4 ms. So the wait is its own
// figure.
class ViewSizes {
public:
    explicit ViewSizes(GtkWidget* view) : view_(view) {
        g_signal_connect(
            gtk_widget_get_frame_clock(GTK_WIDGET(main_window())), "layout",
            G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                auto* self = static_cast<ViewSizes*>(data);
                self->laid_out_.push_back({epoch_ms(), gtk_widget_get_width(self->view_),
                                           gtk_widget_get_height(self->view_)});
            }),
            this);
    }

    // The first time after `from` at which the view had the given size, or `from` if it never
    // did.
    double reached(double from, long width, long height) const {
        for (const auto& [at, w, h] : laid_out_)
            if (at > from && w == width && h == height) return at;
        return from;
    }

private:
    GtkWidget* view_;
    std::vector<std::tuple<double, int, int>> laid_out_;
};

// A stroke through page points, one movement every `spacing` ms; gives the press and the
// release.
std::pair<double, double> stroke(const std::vector<std::pair<double, double>>& points,
                                 int spacing) {
    std::vector<std::pair<int, int>> on_screen;
    for (auto [x, y] : points) on_screen.push_back(Input::screen_point(x, y));
    auto marks = Input().run([&](Display* display, std::vector<double>& marks) {
        Input::move(display, on_screen[0]);
        sleep_ms(50);
        marks.push_back(epoch_ms());
        Input::button(display, true);
        for (std::size_t i = 1; i < on_screen.size(); ++i) {
            sleep_ms(spacing);
            Input::move(display, on_screen[i]);
        }
        sleep_ms(spacing);
        marks.push_back(epoch_ms());
        Input::button(display, false);
    });
    return {marks[0], marks[1]};
}

// A click at a page point; gives when the button went up, which is when the page gets it.
double click(double x, double y) {
    auto at = Input::screen_point(x, y);
    return Input().run([&](Display* display, std::vector<double>& marks) {
        Input::move(display, at);
        sleep_ms(30);
        Input::button(display, true);
        sleep_ms(30);
        marks.push_back(epoch_ms());
        Input::button(display, false);
    })[0];
}

// Presses `sym` (with Control when asked) and gives when it went down.
double press_key(KeySym sym, bool control = false) {
    return Input().run([&](Display* display, std::vector<double>& marks) {
        if (control) Input::key(display, XK_Control_L, true);
        sleep_ms(20);
        marks.push_back(epoch_ms());
        Input::key(display, sym, true);
        Input::key(display, sym, false);
        if (control) Input::key(display, XK_Control_L, false);
    })[0];
}

// The same curved strokes as the Chromium benchmark's.
std::vector<std::pair<double, double>> stroke_path(int k, double width, double height) {
    std::vector<std::pair<double, double>> points;
    double r0 = (0.12 + 0.33 * ((k * 7) % 11) / 11) * std::min(width, height);
    for (int i = 0; i < 40; ++i) {
        double t = i / 39.0;
        double angle = 0.15 + 0.5 * t + k * 0.21;
        double r = r0 * (1 + 0.35 * std::sin(3 * t + k));
        points.emplace_back(width / 2 + r * std::cos(angle), height / 2 + r * std::sin(angle));
    }
    return points;
}

// The k-th of many short dashes at places spread over the window by the golden angle.
std::vector<std::pair<double, double>> dash_at(int k, double width, double height) {
    double angle = k * 2.39996, reach = 0.05 + 0.4 * ((k * 37) % 100) / 100.0;
    double x = width / 2 + reach * width * std::cos(angle);
    double y = height / 2 + reach * height * std::sin(angle);
    std::vector<std::pair<double, double>> dash;
    for (int i = 0; i < 6; ++i) dash.emplace_back(x + 6 * i, y + 3 * i);
    return dash;
}

// Page helpers, run inside the page.
constexpr const char* kSetControls = R"(
  for (const [id, value] of Object.entries(controls)) {
    const input = document.getElementById(id);
    if (input.type === 'checkbox') {
      if (input.checked !== value) { input.checked = value; input.dispatchEvent(new Event('change')); }
    } else { input.value = value; input.dispatchEvent(new Event('input')); }
  })";

// Watches a point of the Drawing canvas (a fraction of the window) until it has paint, or none,
// on a canvas of the given CSS width; the wall-clock time it was seen lands in benchSeen. With
// `shown`, that time is the end of the frame that shows it instead, which is when the page's
// painting of it is done: a look that a frame runs sees the canvas ahead of that frame's
// painting, and the frame after a look run outside one (the first) is the one that shows it.
std::string watch_pixel(double fx, double fy, bool painted, double width, bool shown = false) {
    return "window.benchSeen = null; const canvas = document.getElementById('drawingCanvas');"
           "const ctx = canvas.getContext('2d');"
           "const seen = () => { window.benchSeen = performance.timeOrigin + performance.now(); };"
           "const look = (frameTime) => {"
           "  const sized = canvas.style.width === '" +
           std::to_string(int(width)) +
           "px' && canvas.width > 0;"
           "  const x = Math.floor(" +
           std::to_string(fx) + " * canvas.width), y = Math.floor(" + std::to_string(fy) +
           " * canvas.height);"
           "  if (!(sized && (ctx.getImageData(x, y, 1, 1).data[3] > 0) === " +
           (painted ? "true" : "false") +
           ")) requestAnimationFrame(look);"
           "  else if (!" +
           (shown ? "true" : "false") +
           ") seen();"
           "  else { const channel = new MessageChannel(); channel.port1.onmessage = seen;"
           "    const afterFrame = () => channel.port2.postMessage(0);"
           "    if (frameTime === undefined) requestAnimationFrame(afterFrame); else afterFrame(); "
           "} };"
           "look();";
}

// The time in benchSeen, on this process's clock.
double await_seen() {
    double seen =
        page(
            "return await new Promise((resolve, reject) => { const t0 = performance.now();"
            "const poll = () => window.benchSeen !== null ? resolve(window.benchSeen)"
            "  : performance.now() - t0 > 120000 ? reject(new Error('never seen')) : "
            "setTimeout(poll, 5); poll(); });")
            .get<double>();
    return seen - page_clock_lead();
}

double css_width() { return page("return innerWidth;").get<double>(); }
double css_height() { return page("return innerHeight;").get<double>(); }

// The kinds of stroke: the drawing page's settings, and the same picture's settings for the
// floor page.
struct StrokeKind {
    const char* name;
    Json controls;
    Json floor;
};

const StrokeKind kStrokeKinds[] = {
    {"plain",
     {{"sectors", 12}, {"lineWidth", 2}, {"glowToggle", false}, {"rainbowToggle", false}},
     {{"sectors", 12}, {"width", 2}, {"glow", 0}, {"rainbow", false}}},
    {"glow",
     {{"sectors", 12},
      {"lineWidth", 2},
      {"glowToggle", true},
      {"glowStrength", 30},
      {"rainbowToggle", true}},
     {{"sectors", 12}, {"width", 2}, {"glow", 30}, {"rainbow", true}}},
    {"heavy",
     {{"sectors", 36},
      {"lineWidth", 20},
      {"glowToggle", true},
      {"glowStrength", 30},
      {"rainbowToggle", false}},
     {{"sectors", 36}, {"width", 20}, {"glow", 30}, {"rainbow", false}}},
};

constexpr const char* kStrokeFigures[] = {"_frames",       "_gap_ms", "_shown",
                                          "_shown_gap_ms", "_moves",  "_end_block_ms"};

class Bench {
public:
    explicit Bench(Options options) : options_(std::move(options)) {}

    void run() {
        set_up_view();
        size_name_ = std::to_string(int(css_width())) + "x" + std::to_string(int(css_height())) +
                     "@" + std::to_string(scale());
        for (int r = 0; r < (options_.only_walk ? 0 : options_.rounds); ++r) {
            // Which page goes first changes with every round, so that whatever the first one
            // leaves behind weighs on both alike.
            auto ours = [&] {
                std::fprintf(stderr, "  round %d: ours\n", r + 1);
                open_ours();
                measure_ours(r);
            };
            auto floor = [&] {
                std::fprintf(stderr, "  round %d: floor\n", r + 1);
                open_html("floor.html");
                measure_floor(r);
                open_html("export-floor.html");
                floor_["export_ms"].push_back(time_export());
            };
            if (options_.only_bursts) {
                std::fprintf(stderr, "  round %d: bursts\n", r + 1);
                open_ours();
                time_bursts(css_width(), css_height());
            } else if (options_.only_resizes) {
                std::fprintf(stderr, "  round %d: resizes\n", r + 1);
                open_ours();
                measure_our_resizes(r);
                open_html("floor.html");
                measure_floor_resizes();
            } else if (r % 2 == 0) ours(), floor();
            else floor(), ours();
        }
        if (options_.walk) walk_memory();
        report();
    }

private:
    using Figures = std::map<std::string, std::vector<double>>;

    void set_up_view() {
        WebKitWebView* view = main_view();
        screen_.emplace(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(main_window()))));
        view_sizes_.emplace(GTK_WIDGET(view));
        g_signal_connect(
            view, "web-process-terminated",
            G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                std::fprintf(stderr, "the web process ended (reason %d)\n", int(reason));
                web_process_ended = true;
            }),
            nullptr);
        std::string probe = read_text(options_.pages / "probe.js");
        WebKitUserScript* script =
            webkit_user_script_new(probe.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view),
                                               script);
        webkit_user_script_unref(script);
        g_signal_connect(
            webkit_web_view_get_network_session(view), "download-started",
            G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
                // The saved file is only in the way of the next round's name.
                g_signal_connect(
                    download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer data) {
                        *static_cast<double*>(data) = epoch_ms();
                        if (const char* path = webkit_download_get_destination(download))
                            std::filesystem::remove(path);
                    }),
                    data);
            }),
            &download_finished_);
        if (options_.hardware || options_.canvas) {
            // Switching a live page's acceleration crashes its web process, so the process the
            // page started in ends first and the next load starts one with the new settings.
            webkit_web_view_terminate_web_process(view);
            shell_harness::wait_until([] { return web_process_ended; });
            web_process_ended = false;
        }
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        if (options_.hardware)
            webkit_settings_set_hardware_acceleration_policy(
                settings, *options_.hardware ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        if (options_.canvas)
            webkit_settings_set_enable_2d_canvas_acceleration(settings, *options_.canvas);
        open_ours();
        if (options_.size) {
            auto [width, height] = *options_.size;
            resize_window(width, height);
            page("await new Promise((resolve) => { const look = () => innerWidth === " +
                 std::to_string(width) + " && innerHeight === " + std::to_string(height) +
                 " ? resolve() : setTimeout(look, 20); look(); });");
        }
    }

    void wait_page_ready() {
        page(
            "await new Promise((resolve) => { const look = () => document.readyState === 'complete'"
            " && (!document.getElementById('undoButton') || "
            "document.getElementById('undoButton').disabled)"
            " ? resolve() : setTimeout(look, 20); look(); });");
    }

    // Every page loaded here starts from an empty canvas, as in a new run: the drawing the host
    // keeps of the page before would come back with the load otherwise. The host is handed a
    // picture of one transparent pixel in its place.
    static constexpr const char* kForgetKeptDrawing =
        "await window.__KORVENA__?.core.invoke('plugin:recovery|keep', { size: 68, offset: 0, "
        "part: "
        "'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CY"
        "II=' "
        "});";

    void open_ours() {
        page(kForgetKeptDrawing);
        if (!shell_harness::load_and_wait([](WebKitWebView* view) {
                webkit_web_view_load_uri(view, shell_harness::kDrawingPage);
            }))
            throw std::runtime_error("the drawing page did not load");
        wait_page_ready();
    }

    void open_html(const char* file) {
        page(kForgetKeptDrawing);
        std::string html = read_text(options_.pages / file);
        std::string base = std::string(shell_harness::kDrawingPage) + file;
        if (!shell_harness::load_and_wait([&](WebKitWebView* view) {
                webkit_web_view_load_html(view, html.c_str(), base.c_str());
            }))
            throw std::runtime_error(std::string("the page did not load: ") + file);
        wait_page_ready();
    }

    void set_controls(const Json& controls) {
        page("const controls = " + controls.dump() + ";" + kSetControls);
    }

    // One stroke in the middle of the window: the page's frames and their longest gap in its
    // first second, the screen's updates in that second and their longest gap from the first
    // of them until the release, press to first frame, the moves that reached the page, and the
    // longest block of the page's thread in the second after release.
    void time_stroke(Figures& into, const std::string& name, int k) {
        pause_ms(1500);
        page("window.benchMarks = []; window.benchEndBlocks = []; window.benchWatchEnds = true;");
        auto [pressed, released] = stroke(stroke_path(k, css_width(), css_height()), 16);
        Json figures = page(R"(
          return await new Promise((resolve, reject) => {
            const t0 = performance.now();
            const look = () => {
              const down = window.benchMarks.find((m) => m.type === 'mousedown');
              if (down && down.end !== null && window.benchEndBlocks.length > 0) {
                const times = [down.start, ...window.frameTimes.filter((t) => t > down.start && t <= down.start + 1000), down.start + 1000];
                let gap = 0;
                for (let i = 1; i < times.length; i++) gap = Math.max(gap, times[i] - times[i - 1]);
                resolve({ frames: times.length - 2, gap, firstFrame: performance.timeOrigin + down.end,
                          moves: window.benchMarks.filter((m) => m.type === 'mousemove' && m.start >= down.start).length,
                          endBlock: window.benchEndBlocks[0] });
              } else if (performance.now() - t0 > 120000) reject(new Error('the stroke never reached the page'));
              else setTimeout(look, 20);
            };
            look();
          });)");
        into[name + "_frames"].push_back(figures["frames"].get<double>());
        into[name + "_gap_ms"].push_back(figures["gap"].get<double>());
        into[name + "_shown"].push_back(double(screen_->between(pressed, pressed + 1000).size()));
        // From the first update on: the press itself draws nothing in korvena, so the wait
        // for the first movement is the input's, not a stall.
        std::vector<double> shown = screen_->between(pressed, released);
        if (shown.empty()) shown.push_back(pressed);
        shown.push_back(released);
        double shown_gap = 0;
        for (std::size_t i = 1; i < shown.size(); ++i)
            shown_gap = std::max(shown_gap, shown[i] - shown[i - 1]);
        into[name + "_shown_gap_ms"].push_back(shown_gap);
        into[name + "_moves"].push_back(figures["moves"].get<double>());
        if (name == "plain")
            into["press_ms"].push_back(figures["firstFrame"].get<double>() - page_clock_lead() -
                                       pressed);
        into[name + "_end_block_ms"].push_back(figures["endBlock"].get<double>());
        page("window.benchWatchEnds = false;");
    }

    // What the copy of the drawing costs the host, for the picture it keeps after the strokes:
    // its size, which is what it holds in memory, and the longest its main loop went without
    // running while the page handed it over and while a page loaded anew fetched it back. Both
    // are played again by the page, part by part as it does them, once it is idle, so that its
    // drawing and WebKit's painting are not in the figures.
    void time_the_kept_copy() {
        pause_ms(3000);
        Json kept = page(std::string(shell_harness::kFetchKeptPng) + "return bytes.length;");
        ours_["kept_bytes"].push_back(kept.get<double>());
        {
            shell_harness::LoopWatch host_loop;
            page(std::string(shell_harness::kFetchKeptPng) + R"(
              for (let offset = 0; offset < bytes.length; offset += 192 << 10)
                await invoke('plugin:recovery|keep', { size: bytes.length, offset,
                  part: bytes.subarray(offset, offset + (192 << 10)).toBase64() });)");
            ours_["hand_over_host_gap_ms"].push_back(host_loop.longest_stall_ms());
        }
        shell_harness::LoopWatch host_loop;
        page(shell_harness::kFetchKeptPng);
        ours_["fetch_host_gap_ms"].push_back(host_loop.longest_stall_ms());
    }

    // A reload of the page while the host keeps its picture: from the reload until the picture
    // is back on the canvas, at one of its painted pixels.
    double time_reload(double width) {
        Json at = page(R"(
          const canvas = document.getElementById('drawingCanvas');
          const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
          let i = 3;
          while (i < data.length && data[i] === 0) i += 4;
          const pixel = (i - 3) / 4;
          return [(pixel % canvas.width + 0.5) / canvas.width,
                  (Math.floor(pixel / canvas.width) + 0.5) / canvas.height];)");
        double sent = epoch_ms();
        if (!shell_harness::load_and_wait(webkit_web_view_reload))
            throw std::runtime_error("the drawing page did not load again");
        page(watch_pixel(at[0].get<double>(), at[1].get<double>(), true, width));
        return await_seen() - sent;
    }

    // A short wide stroke in a corner, beyond the reach of the drawing: its pixels tell whether
    // the picture with it (or without it) is on the canvas.
    void marker_stroke(double width, double height) {
        set_controls(
            {{"lineWidth", 20}, {"sectors", 12}, {"glowToggle", false}, {"rainbowToggle", false}});
        double y = height * 0.04;
        page(watch_pixel(0.04, 0.04, true, width));
        stroke({{width * 0.02, y}, {width * 0.04, y}, {width * 0.06, y}}, 16);
        await_seen();
    }

    // Ctrl+Z after the marker stroke, from the key's send: until the end of the page's frame that
    // shows the marker gone, as the press is timed, and until the window's pixels next change,
    // which is when a user sees it (nothing else changes them then: a press of Shift alone
    // changed none in ten tries). The page draws the picture back within the keydown, and the
    // next frame's first look sees it gone a millisecond later, ahead of that frame's painting:
    // traced over two runs, the frame ended 4-7 ms after the key at 800 x 600 and 34-52 ms at
    // 1920 x 1080 @2, the window's pixels changed 13-19 ms and 70-125 ms after it, where the
    // look alone had given 1-2 and 6-7 ms.
    void time_undo(double width) {
        pause_ms(1500);
        page(watch_pixel(0.04, 0.04, false, width, true));
        double sent = press_key(XK_z, true);
        double shown = await_seen();
        if (shown < sent) throw std::runtime_error("the marker was gone before the undo's key");
        ours_["undo_ms"].push_back(shown - sent);
        std::vector<double> updates;
        shell_harness::wait_until(
            [&] { return !(updates = screen_->between(sent, epoch_ms())).empty(); },
            std::chrono::seconds(5));
        if (updates.empty()) throw std::runtime_error("the window never showed the undo");
        ours_["undo_shown_ms"].push_back(updates[0] - sent);
    }

    // As a window manager does it: the X window gets the new size in device pixels.
    static double resize_window(long width, long height) {
        int s = scale();
        Window surface = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(main_window())));
        return Input().run([&](Display* display, std::vector<double>& marks) {
            marks.push_back(epoch_ms());
            XResizeWindow(display, surface, unsigned(width * s), unsigned(height * s));
            XFlush(display);
        })[0];
    }

    // The window shrinks and grows back, as a window manager does it; each time from when GTK
    // gave the web view the new size until the marker is back on a canvas of that size, and
    // apart the wait from the send until GTK did (see ViewSizes). The two directions cost
    // differently (a grow fills fresh memory for larger canvases), so each also has a figure
    // of its own: the median of both lands in either cluster.
    void time_resizes(Figures& into, double width, double height) {
        for (auto [w, h, direction] :
             {std::tuple{std::lround(width * 0.8), std::lround(height * 0.85), "resize_shrink_ms"},
              std::tuple{std::lround(width), std::lround(height), "resize_grow_ms"}}) {
            pause_ms(500);
            page(watch_pixel(0.04, 0.04, true, double(w)));
            double sent = resize_window(w, h);
            double seen = await_seen();
            double sized = view_sizes_->reached(sent, w, h);
            into["resize_ms"].push_back(seen - sized);
            into[direction].push_back(seen - sized);
            into["resize_wait_ms"].push_back(sized - sent);
        }
    }

    // Download from the settings panel: the click until the file is saved.
    double time_export() {
        auto center = [](const char* id) {
            Json box = page(std::string("const button = document.getElementById('") + id +
                            "'); button.scrollIntoView({ block: 'center' }); const r = "
                            "button.getBoundingClientRect();"
                            " return [r.x + r.width / 2, r.y + r.height / 2];");
            return std::pair{box[0].get<double>(), box[1].get<double>()};
        };
        auto [ox, oy] = center("openSettingsButton");
        click(ox, oy);
        page(
            "await new Promise((resolve) => { const look = () => "
            "getComputedStyle(settingsModal).visibility === 'visible'"
            " ? resolve() : setTimeout(look, 20); look(); });");
        pause_ms(1000);
        auto [dx, dy] = center("downloadButton");
        download_finished_ = 0;
        double sent = click(dx, dy);
        if (!shell_harness::wait_until([&] { return download_finished_ != 0; },
                                       std::chrono::seconds(180)))
            throw std::runtime_error("the download never finished");
        // Download has closed the panel; Escape here would open it again.
        return download_finished_ - sent;
    }

    void measure_ours(int r) {
        double width = css_width(), height = css_height();
        for (const StrokeKind& kind : kStrokeKinds) {
            set_controls(kind.controls);
            time_stroke(ours_, kind.name, 40 + r);
        }
        time_the_kept_copy();
        ours_["reload_ms"].push_back(time_reload(width));
        time_undo_and_resizes(width, height);
        ours_["export_ms"].push_back(time_export());
        time_bursts(width, height);
    }

    // The marker, its undo, the marker again, then the resizes.
    void time_undo_and_resizes(double width, double height) {
        marker_stroke(width, height);
        time_undo(width);
        marker_stroke(width, height);
        time_resizes(ours_, width, height);
    }

    // The resizes alone, on a picture of the round's first strokes, after the same steps as in
    // measure_ours.
    void measure_our_resizes(int r) {
        double width = css_width(), height = css_height();
        for (const StrokeKind& kind : kStrokeKinds) {
            set_controls(kind.controls);
            pause_ms(300);
            stroke(stroke_path(40 + r, width, height), 16);
        }
        time_undo_and_resizes(width, height);
    }

    // The picture on the Drawing canvas: its size and a digest of its pixels.
    std::string picture_digest() {
        return page(
                   "const canvas = document.getElementById('drawingCanvas');"
                   "const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, "
                   "canvas.height);"
                   "const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));"
                   "return `${canvas.width}x${canvas.height}:${digest.join(',')}`;")
            .get<std::string>();
    }

    // Waits until the window's pixels have not changed for two seconds; gives the time of the
    // last change after `from`, or `from` if there was none.
    double last_update_after(double from) {
        double last = from;
        shell_harness::wait_until(
            [&] {
                std::vector<double> seen = screen_->between(from, epoch_ms());
                if (!seen.empty()) last = seen.back();
                return epoch_ms() - last > 2000;
            },
            std::chrono::seconds(120));
        return last;
    }

    // Undo and redo held down: after kBurstStrokes glowing strokes, kBurstKeys presses of
    // Ctrl+Z 100 ms apart, then as many of Ctrl+Y; each time from the last press until the
    // window stops changing, and whether the picture is then the one the history holds.
    static constexpr int kBurstStrokes = 35;
    static constexpr int kBurstKeys = 30;

    void time_bursts(double width, double height) {
        set_controls({{"sectors", 12},
                      {"lineWidth", 2},
                      {"glowToggle", true},
                      {"glowStrength", 30},
                      {"rainbowToggle", true}});
        std::string undone;
        for (int k = 1; k <= kBurstStrokes; ++k) {
            stroke(dash_at(k, width, height), 16);
            pause_ms(300);
            if (k == kBurstStrokes - kBurstKeys) {
                pause_ms(1000);
                undone = picture_digest();
            }
        }
        pause_ms(1500);
        const std::string drawn = picture_digest();
        using Burst = std::tuple<const char*, KeySym, const std::string*>;
        for (auto [name, key, expected] :
             {Burst{"undo_burst_ms", XK_z, &undone}, Burst{"redo_burst_ms", XK_y, &drawn}}) {
            double last = Input().run([key](Display* display, std::vector<double>& marks) {
                Input::key(display, XK_Control_L, true);
                for (int i = 0; i < kBurstKeys; ++i) {
                    sleep_ms(i == 0 ? 20 : 100);
                    marks.assign(1, epoch_ms());
                    Input::key(display, key, true);
                    Input::key(display, key, false);
                }
                Input::key(display, XK_Control_L, false);
            })[0];
            ours_[name].push_back(last_update_after(last) - last);
            ++bursts_;
            if (picture_digest() != *expected) {
                ++bursts_off_;
                std::fprintf(stderr, "    %s: the picture is not the one the history holds\n",
                             name);
            }
        }
    }

    // The floor's one plain line per movement stands for every kind of stroke; then each kind
    // again as the same picture. Its resize paints the marker alone; then again with the picture
    // it has by then stretched from a copy. It has no undo.
    void measure_floor(int r) {
        time_stroke(floor_, "plain", 40 + r);
        for (const StrokeKind& kind : kStrokeKinds) {
            if (std::string(kind.name) != "plain")
                for (const char* figure : kStrokeFigures)
                    floor_[kind.name + std::string(figure)].push_back(
                        floor_["plain" + std::string(figure)].back());
            page("window.floorStroke = " + kind.floor.dump() + ";");
            time_stroke(picture_floor_, kind.name, 40 + r);
        }
        page("window.floorStroke = null;");
        measure_floor_resizes();
    }

    void measure_floor_resizes() {
        double width = css_width(), height = css_height();
        // korvena's resizes come after its undo's keys. A press of Shift here gives the floor's
        // resizes a key before them too, so that whatever a key leaves running in the window
        // (a ticking frame clock, see ViewSizes) weighs on both alike.
        Input().run([](Display* display, std::vector<double>& marks) {
            marks.assign(1, epoch_ms());
            Input::key(display, XK_Shift_L, true);
            Input::key(display, XK_Shift_L, false);
        });
        time_resizes(floor_, width, height);
        page("window.keepFloorPicture(true);");
        time_resizes(picture_floor_, width, height);
        page("window.keepFloorPicture(false);");
    }

    // A long session at one sitting: short plain strokes at places all over the window, two
    // undos and a redo after every tenth, the memory of the web process and of the whole tree
    // (this process and all below it) read every kWalkStep strokes, a moment after the last
    // one, when the page has had time to finish what a stroke's end leaves it to do.
    static constexpr int kWalkStrokes = 300;
    static constexpr int kWalkStep = 50;

    void walk_memory() {
        std::fprintf(stderr, "  the long session\n");
        open_ours();
        set_controls(
            {{"sectors", 12}, {"lineWidth", 2}, {"glowToggle", false}, {"rainbowToggle", false}});
        double width = css_width(), height = css_height();
        auto read = [&] {
            pause_ms(2000);
            walk_web_.push_back(memory_of(descendant_named("WebKitWebProces")).pss);
            walk_tree_.push_back(memory_of_tree().pss);
            std::fprintf(stderr, "    %d strokes: web process %.0f MB, tree %.0f MB\n",
                         int(walk_web_.size() - 1) * kWalkStep, walk_web_.back(),
                         walk_tree_.back());
        };
        read();
        for (int k = 1; k <= kWalkStrokes; ++k) {
            stroke(dash_at(k, width, height), 16);
            pause_ms(300);
            if (k % 10 == 0)
                for (KeySym key : {XK_z, XK_z, XK_y}) {
                    press_key(key, true);
                    pause_ms(300);
                }
            if (k % kWalkStep == 0) read();
        }
    }

    static double median(std::vector<double> values) {
        if (values.empty()) return NAN;
        std::sort(values.begin(), values.end());
        std::size_t mid = values.size() / 2;
        return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    }

    void report() {
        static const char* metrics[] = {"plain_frames",       "plain_gap_ms",
                                        "plain_shown",        "plain_shown_gap_ms",
                                        "plain_moves",        "glow_frames",
                                        "glow_gap_ms",        "glow_shown",
                                        "glow_shown_gap_ms",  "glow_moves",
                                        "heavy_frames",       "heavy_gap_ms",
                                        "heavy_shown",        "heavy_shown_gap_ms",
                                        "heavy_moves",        "press_ms",
                                        "plain_end_block_ms", "glow_end_block_ms",
                                        "heavy_end_block_ms", "undo_ms",
                                        "undo_shown_ms",      "resize_ms",
                                        "resize_shrink_ms",   "resize_grow_ms",
                                        "resize_wait_ms",     "export_ms",
                                        "undo_burst_ms",      "redo_burst_ms",
                                        "kept_bytes",         "hand_over_host_gap_ms",
                                        "fetch_host_gap_ms",  "reload_ms"};
        auto fmt = [](double v) {
            char text[32];
            if (std::isnan(v)) return std::string("-");
            std::snprintf(text, sizeof text, std::fabs(v) >= 100 ? "%.0f" : "%.1f", v);
            return std::string(text);
        };
        // Frames, screen updates and moves are better when higher, times when lower.
        auto ratio = [](const std::string& metric, double ours, double floor) {
            if (std::isnan(floor) || ours == 0 || floor == 0) return std::string("-");
            bool more_is_better = metric.ends_with("_frames") || metric.ends_with("_shown") ||
                                  metric.ends_with("_moves");
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", more_is_better ? ours / floor : floor / ours);
            return std::string(text);
        };
        std::vector<std::string> lines;
        if (!ours_.empty())
            std::printf("%-20s %-12s %9s %9s %7s %9s %7s\n", "window metric", "size", "ours",
                        "floor", "ratio", "picture", "ratio");
        for (const char* metric : ours_.empty() ? std::span<const char* const>() : metrics) {
            double ours = median(ours_[metric]), floor = median(floor_[metric]);
            double picture = median(picture_floor_[metric]);
            std::printf("%-20s %-12s %9s %9s %7s %9s %7s\n", metric, size_name_.c_str(),
                        fmt(ours).c_str(), fmt(floor).c_str(), ratio(metric, ours, floor).c_str(),
                        fmt(picture).c_str(), ratio(metric, ours, picture).c_str());
            std::string line = std::string("METRIC window_") + metric + "@" + size_name_ +
                               " ours=" + fmt(ours) + " floor=" + fmt(floor) +
                               " ratio=" + ratio(metric, ours, floor);
            if (!std::isnan(picture))
                line += " picture_floor=" + fmt(picture) +
                        " picture_ratio=" + ratio(metric, ours, picture);
            lines.push_back(line);
        }
        if (bursts_ > 0)
            std::printf("bursts whose picture was not the history's: %d of %d\n", bursts_off_,
                        bursts_);
        if (!walk_web_.empty()) report_walk(lines);
        for (const auto& line : lines) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // The web process's and the tree's PSS in MB after 0, kWalkStep, 2 kWalkStep, ... strokes;
    // the figures are after kWalkStep and after kWalkStrokes, with their ratio.
    void report_walk(std::vector<std::string>& lines) {
        std::printf("\n%-20s %-12s", "memory (PSS, MB)", "strokes:");
        for (std::size_t i = 0; i < walk_web_.size(); ++i) std::printf(" %6d", int(i) * kWalkStep);
        std::printf("\n");
        for (auto [name, key, values] :
             {std::tuple{"web process", "web", &walk_web_}, {"tree", "tree", &walk_tree_}}) {
            std::printf("%-20s %-12s", name, size_name_.c_str());
            for (double v : *values) std::printf(" %6.0f", v);
            std::printf("\n");
            if (values->size() <= kWalkStrokes / kWalkStep) continue;
            double early = (*values)[1], late = (*values)[kWalkStrokes / kWalkStep];
            char line[160];
            std::snprintf(line, sizeof line,
                          "METRIC window_walk_%s_pss_mb@%s after%d=%.0f after%d=%.0f growth=%.2f",
                          key, size_name_.c_str(), kWalkStep, early, kWalkStrokes, late,
                          late / early);
            lines.push_back(line);
        }
    }

    Options options_;
    std::optional<ScreenUpdates> screen_;
    std::optional<ViewSizes> view_sizes_;
    Figures ours_, floor_, picture_floor_;
    std::vector<double> walk_web_, walk_tree_;
    int bursts_ = 0, bursts_off_ = 0;
    std::string size_name_;
    double download_finished_ = 0;
};

Options parse(int argc, char** argv) {
    if (argc < 3)
        throw std::runtime_error(
            "usage: window_bench PAGES_DIR ROUNDS [--size WxH] [--hw always|never] [--canvas "
            "on|off] "
            "[--walk on|off|only] [--bursts only] [--resizes only]");
    Options options{argv[1], std::max(1, std::atoi(argv[2])), {}, {}, {}};
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        int width = 0, height = 0;
        if (name == "--size" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2)
            options.size = {width, height};
        else if (name == "--hw") options.hardware = value == "always";
        else if (name == "--canvas") options.canvas = value == "on";
        else if (name == "--walk")
            options.walk = value != "off", options.only_walk = value == "only";
        else if (name == "--bursts" && value == "only") options.only_bursts = true;
        else if (name == "--resizes" && value == "only") options.only_resizes = true;
        else throw std::runtime_error("unknown option " + name);
    }
    return options;
}

int status = 1;

gboolean start_cb(gpointer data) {
    GtkWindow* window = main_window();
    if (!window || !gtk_widget_get_mapped(GTK_WIDGET(window))) return G_SOURCE_CONTINUE;
    try {
        Bench(*static_cast<Options*>(data)).run();
        status = 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window benchmark failed: %s\n", error.what());
    }
    gtk_window_destroy(window);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    auto built = korvena::build_app(korvena::prepare_builder(), korvena::build_context());
    if (!built) {
        std::fprintf(stderr, "%s\n", built.error().message.c_str());
        return 1;
    }
    g_timeout_add(100, start_cb, &options);
    auto loop = korvena::run_event_loop(*built.value());
    if (!loop) {
        std::fprintf(stderr, "%s\n", loop.error().message.c_str());
        return 1;
    }
    return status;
}
