// Starts a program, measures the time until its window named "korvena" is on the screen and
// until it shows the page (a pixel of the page's own black background, where GTK's window and
// an empty web view are light), then the memory of its whole process tree once it has settled.
// A window that has just been mapped reads black too, before GTK has drawn anything into it,
// so the page is only taken for shown once the window has been seen in another colour first.
// With --start-only the program is ended as soon as its page shows, and its memory is not read:
// a start costs under a second instead of four, so the start can be timed over many more of them.
//
//   launch_probe X Y [--start-only] -- PROGRAM [ARG...]
// prints: window_ms=<ms> start_ms=<ms> pss_kb=<kB> (the last left out with --start-only)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Window find_window(Display* display, Window under) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && std::strcmp(name, "korvena") == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width > 1)
            found = children[i];
        if (name) XFree(name);
        if (!found) found = find_window(display, children[i]);
    }
    if (children) XFree(children);
    return found;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Proportional set size of `pid` and every process below it, so shared pages count once.
long tree_pss_kb(pid_t top) {
    std::map<pid_t, pid_t> parent_of;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid;
        rest >> state >> ppid;
        parent_of[pid] = ppid;
    }
    long total = 0;
    for (auto [pid, ppid] : parent_of) {
        pid_t walk = pid;
        while (walk > 1 && walk != top) walk = parent_of.count(walk) ? parent_of[walk] : 0;
        if (walk != top) continue;
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string key; rollup >> key;) {
            long value;
            if (key == "Pss:" && rollup >> value) total += value;
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    bool start_only = argc > 3 && std::strcmp(argv[3], "--start-only") == 0;
    int program = start_only ? 5 : 4;
    if (argc <= program || std::strcmp(argv[program - 1], "--") != 0) {
        std::fprintf(stderr, "usage: launch_probe X Y [--start-only] -- PROGRAM [ARG...]\n");
        return 2;
    }
    int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler(ignore_x_errors);

    auto start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[program], argv + program);
        _exit(127);
    }
    auto since_start = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    double window_ms = -1, start_ms = -1;
    bool drawn = false;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (Window window = find_window(display, DefaultRootWindow(display))) {
            if (window_ms < 0) window_ms = since_start();
            if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
                unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
                XDestroyImage(image);
                if (pixel != 0) drawn = true;
                else if (drawn) {
                    start_ms = since_start();
                    break;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    long pss = -1;
    if (!start_only) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        pss = tree_pss_kb(child);
    }
    kill(-child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    std::printf("window_ms=%.1f start_ms=%.1f", window_ms, start_ms);
    if (!start_only) std::printf(" pss_kb=%ld", pss);
    std::printf("\n");
    return start_ms < 0 ? 1 : 0;
}
