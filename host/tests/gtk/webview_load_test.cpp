// The host under load, in the real shell: a thousand calls in flight at once, a ten-mebibyte
// argument, calls cut off by a reload, calls from a page of another origin and with a wrong
// key, and the host's memory once the load is over. Speeds are printed, never checked: a
// slow machine must not fail these tests, a wrong or missing answer must.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "gtk_bridge.hpp"
#include "page_scripts.hpp"
#include "process_memory.hpp"
#include "shell_harness.hpp"

using namespace shell_harness;
using nlohmann::json;

namespace {

constexpr const char* kGreeting = "! This greeting came from korvena's native host!";
constexpr int kTenMebibytes = 10 << 20;

// The host's peak memory and its main loop's longest stall over one load, from the holder's
// start on.
class PeakWatch {
public:
    PeakWatch() : start_(memory_of(getpid())) { reset_peak_of_this_process(); }

    // Prints the figures for the load `what` and returns how far the peak rose above the
    // start, in MiB.
    double report(const std::string& what) const {
        const double stall = loop_.longest_stall_ms();
        const Memory now = memory_of(getpid());
        std::cout << "figure: " << what << ": peak RSS " << now.peak_rss << " MiB from "
                  << start_.rss << " MiB, the main loop stalled " << stall << " ms at most\n";
        return now.peak_rss - start_.rss;
    }

private:
    Memory start_;
    LoopWatch loop_;
};

// A vardict of named texts, the way page functions take their arguments here.
GVariant* texts(std::initializer_list<std::pair<const char*, std::string>> named) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (const auto& [name, text] : named)
        g_variant_builder_add(&builder, "{sv}", name, g_variant_new_string(text.c_str()));
    return g_variant_builder_end(&builder);
}

// Greet calls whose answers tell them apart: names with quotes, escapes, line breaks, control
// characters and text beyond the Basic Multilingual Plane, and every fifth name a number,
// which is refused, so replies and refusals are mixed in the same stream.
struct GreetCases {
    json args = json::array();
    json outcomes = json::array();
};

GreetCases greet_cases(const std::string& tag, int count) {
    GreetCases cases;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        std::string name;
        switch (i % 5) {
            case 0:
                name = tag + " " + n;
                break;
            case 1:
                name = "quote \" and backslash \\ " + n;
                break;
            case 2:
                name = "\xC3\xBCn\xC3\xAF, \xE2\x82\xAC, \xF0\x9F\x8E\xA8 " + n;
                break;
            case 3:
                name = "line\nbreak\ttab\x01 " + n;
                break;
            case 4:
                cases.args.push_back({{"name", i}});
                cases.outcomes.push_back(
                    {{"error", "invalid args `name` for command `greet`: invalid type: integer `" +
                                   n + "`, expected a borrowed string"}});
                continue;
        }
        cases.args.push_back({{"name", name}});
        cases.outcomes.push_back({{"ok", "Hello, " + name + kGreeting}});
    }
    return cases;
}

// Starts every call before the first answer can arrive, and counts how many were in flight.
constexpr const char* kCallsAtOnce = R"js(
    const core = window.__KORVENA__.core;
    let inFlight = 0, mostInFlight = 0;
    const started = performance.now();
    const outcomes = await Promise.all(JSON.parse(calls).map((args) => {
        inFlight += 1;
        mostInFlight = Math.max(mostInFlight, inFlight);
        return core.invoke("greet", args).then((ok) => ({ ok }), (error) => ({ error }))
            .finally(() => { inFlight -= 1; });
    }));
    return { outcomes, mostInFlight, ms: performance.now() - started };)js";

struct Outcome {
    double page_ms = 0;
    double stall_ms = 0;
};

// Makes `count` greet calls at once and checks that each one got its own answer.
Outcome expect_calls_answered(const std::string& tag, int count) {
    GreetCases cases = greet_cases(tag, count);
    LoopWatch watch;
    json page = page_value(kCallsAtOnce, texts({{"calls", cases.args.dump()}}), 60s);
    if (!page.is_object()) return {};
    EXPECT_EQ(page["mostInFlight"], count);
    EXPECT_EQ(page["outcomes"].size(), size_t(count));
    int wrong = 0;
    for (size_t i = 0; i < page["outcomes"].size() && i < cases.outcomes.size(); ++i)
        if (page["outcomes"][i] != cases.outcomes[i] && ++wrong <= 3)
            ADD_FAILURE() << "call " << i << " of " << tag << " was answered "
                          << page["outcomes"][i] << " instead of " << cases.outcomes[i];
    EXPECT_EQ(wrong, 0);
    return {page.value("ms", 0.0), watch.longest_stall_ms()};
}

// A greeting with a name of 10 MiB in UTF-8, `piece` over and over (its length in UTF-8 divides
// 10 MiB), with small calls and a window query started right behind it.
Outcome expect_huge_name_answered(const std::string& piece) {
    LoopWatch watch;
    json page = page_value(R"js(
        const core = window.__KORVENA__.core;
        const name = piece.repeat(Number(repeats));
        const started = performance.now();
        const huge = core.invoke("greet", { name });
        const small = Promise.all(Array.from({ length: 20 }, (_, i) => core.invoke("greet", { name: "small " + i })));
        const title = core.invoke("plugin:window|title");
        const reply = await huge;
        const ms = performance.now() - started;
        return {
            exact: reply === "Hello, " + name + greeting,
            length: reply.length - name.length,
            small: (await small).every((text, i) => text === "Hello, small " + i + greeting),
            title: await title,
            ms,
        };)js",
                           texts({{"piece", piece},
                                  {"repeats", std::to_string(kTenMebibytes / piece.size())},
                                  {"greeting", kGreeting}}),
                           120s);
    if (!page.is_object()) return {};
    EXPECT_EQ(page["exact"], true) << piece;
    EXPECT_EQ(page["length"], std::string("Hello, ").size() + std::string(kGreeting).size())
        << piece;
    EXPECT_EQ(page["small"], true) << piece;
    EXPECT_EQ(page["title"], "korvena") << piece;
    return {page.value("ms", 0.0), watch.longest_stall_ms()};
}

void print_figure(const std::string& what, const Outcome& outcome) {
    std::cout << "figure: " << what << ": " << outcome.page_ms
              << " ms in the page, the host's main loop stalled " << outcome.stall_ms
              << " ms at most\n";
}

// Counts the view's finished loads, to know when a reload that the page started is done.
class LoadCounter {
public:
    explicit LoadCounter(WebKitWebView* view) : view_(view) {
        handler_ = g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), this);
    }
    ~LoadCounter() { g_signal_handler_disconnect(view_, handler_); }
    LoadCounter(const LoadCounter&) = delete;
    LoadCounter& operator=(const LoadCounter&) = delete;

    int finished() const { return finished_; }

private:
    static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) ++static_cast<LoadCounter*>(data)->finished_;
    }

    WebKitWebView* view_;
    gulong handler_;
    int finished_ = 0;
};

// A post made by hand in the form the shell's own script sends, with any key.
constexpr const char* kPostByHand = R"js(
    const postByHand = (cmd, key, args) =>
        window.webkit.messageHandlers.korvena.postMessage(JSON.stringify({ key, cmd, args }));
)js";

class HostUnderLoad : public testing::Test {
protected:
    void SetUp() override { load_drawing_page(); }
};

// First, so that its starting level is the host's before any big call of the other tests.
TEST_F(HostUnderLoad, MemoryComesBackAfterTheLoad) {
    // Measured here, the host comes back to within about 10 MiB of its start once WebKit has
    // released the script context that carried the posts, some seconds after the last one;
    // the rest are pages the allocator keeps for reuse. Five rounds with a 10 MiB call each
    // would keep 50 MiB or more if any one copy of the big text were never freed.
    constexpr int kRounds = 5;
    constexpr double kKeptMebibytes = 24;
    // Warmed up first, so that what grows once and stays (caches, pools) is in the baseline.
    expect_calls_answered("warm-up", 1000);
    const pid_t web = descendant_named("WebKitWebProces");
    const Memory start = memory_of(getpid());
    const Memory web_start = memory_of(web);
    reset_peak_of_this_process();
    for (int round = 0; round < kRounds; ++round) {
        expect_huge_name_answered("0123456789abcdef");
        expect_calls_answered("round " + std::to_string(round), 1000);
    }
    const Memory loaded = memory_of(getpid());
    Memory after = loaded;
    wait_until(
        [&] {
            after = memory_of(getpid());
            return after.rss - start.rss < kKeptMebibytes;
        },
        60s);
    std::cout << "figure: host memory: at the start " << describe(start)
              << "; right after the load " << describe(loaded) << ", peak RSS " << loaded.peak_rss
              << " MiB; settled " << describe(after) << "\n"
              << "figure: web process memory: at the start " << describe(web_start) << "; settled "
              << describe(memory_of(web)) << "\n";
    // Under the sanitizers the wait above still runs, since WebKit's release of that context
    // is worth running under them, but the sizes say nothing.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its quarantine; leaks are "
                    "LeakSanitizer's to find here";
#endif
    EXPECT_LT(after.rss - start.rss, kKeptMebibytes);
}

TEST_F(HostUnderLoad, AThousandCallsInFlightEachGetTheirOwnAnswer) {
    print_figure("1000 greet calls at once", expect_calls_answered("in flight", 1000));
}

TEST_F(HostUnderLoad, AHugeArgumentIsAnsweredAndTheHostKeepsResponding) {
    // Plain ASCII, and characters of two, three and four bytes in UTF-8 (the last one two
    // UTF-16 units in the page).
    for (const std::string piece : {"0123456789abcdef", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xA8"})
        print_figure("greet with a 10 MiB name of \"" + piece + "\"",
                     expect_huge_name_answered(piece));
}

TEST_F(HostUnderLoad, CallsCutOffByAReloadLeaveTheHostWorking) {
    // The old page keeps calling right up to its end: a burst and a 1 MiB call before the
    // reload, a call every turn of its loop, and bursts while it is being unloaded.
    constexpr const char* kCallUntilTheEnd = R"js(
        const core = window.__KORVENA__.core;
        window.oldDocument = true;
        const burst = (tag, count) => {
            for (let i = 0; i < count; i++) core.invoke("greet", { name: tag + " " + i }).catch(() => {});
        };
        burst("before", 500);
        core.invoke("greet", { name: "x".repeat(1 << 20) });
        setInterval(() => burst("during", 10), 0);
        addEventListener("beforeunload", () => burst("leaving", 100));
        addEventListener("pagehide", () => burst("unloading", 100));
        if (reloadItself) location.reload();
        return null;)js";
    for (bool page_reloads : {true, false}) {
        SCOPED_TRACE(page_reloads ? "the page reloads itself" : "the host reloads the view");
        LoadCounter loads(main_view());
        page_value(kCallUntilTheEnd, texts({{"reloadItself", page_reloads ? "yes" : ""}}));
        if (!page_reloads) webkit_web_view_reload(main_view());
        ASSERT_TRUE(wait_until([&] { return loads.finished() > 0; }, 60s));
        EXPECT_EQ(page_value("return typeof window.oldDocument;"), "undefined");
        expect_calls_answered("after the reload", 1000);
    }
}

TEST_F(HostUnderLoad, APageOfAnotherOriginIsRefusedEveryCall) {
    load([](WebKitWebView* view) {
        webkit_web_view_load_html(view, "<p>elsewhere</p>", "https://example.invalid/page.html");
    });
    json page = page_value(std::string(kPostByHand) + R"js(
        const calls = Array.from({ length: 1000 }, (_, i) =>
            postByHand(i % 2 ? "greet" : "plugin:window|title", key, { name: "elsewhere " + i }));
        calls.push(postByHand("greet", key, { name: "x".repeat(10 << 20) }));
        const replies = await Promise.all(calls);
        return { api: typeof window.__KORVENA__, internals: typeof window.__KORVENA_INTERNALS__, replies };)js",
                           texts({{"key", app().builder().invoke_key.text()}}), 120s);
    EXPECT_EQ(page["api"], "undefined");
    EXPECT_EQ(page["internals"], "undefined");
    ASSERT_EQ(page["replies"].size(), 1001u);
    for (size_t i = 0; i < page["replies"].size(); ++i) {
        const std::string command = i % 2 || i == 1000 ? "greet" : "plugin:window|title";
        ASSERT_EQ(page["replies"][i],
                  (json{{"error", "Command " + command + " not allowed by ACL"}}.dump()))
            << i;
    }
}

TEST_F(HostUnderLoad, CallsWithAWrongKeyNeverSettle) {
    // The shell's own script in a frame of the same origin, given another key, and posts by
    // hand with it. Answers come back in the order of the posts, so once the call with the
    // right key made after them is answered, every wrong one has had its (empty) answer too.
    json page = page_value(std::string(kPostByHand) + R"js(
        const frame = document.createElement("iframe");
        document.body.append(frame);
        frame.contentWindow.eval("(" + script + ")('0000000000wrong00000', (" + channel + ")())");
        const wrong = frame.contentWindow.__KORVENA__.core;
        let settled = 0;
        const count = () => { settled += 1; };
        for (let i = 0; i < 100; i++) wrong.invoke("greet", { name: "wrong " + i }).then(count, count);
        wrong.invoke("greet", { name: "x".repeat(10 << 20) }).then(count, count);
        const raw = await postByHand("greet", "0000000000wrong00000", { name: "by hand" });
        const answered = await window.__KORVENA__.core.invoke("greet", { name: "y" });
        return { settled, raw: raw === undefined ? "undefined" : raw, answered };)js",
                           texts({{"script", std::string(korvena::shell_api_script())},
                                  {"channel", std::string(korvena::gtk_channel_script())}}),
                           120s);
    EXPECT_EQ(page, (json{{"settled", 0},
                          {"raw", "undefined"},
                          {"answered", std::string("Hello, y") + kGreeting}}));
}

TEST_F(HostUnderLoad, LargePostsWithAWrongKeyAreDroppedUnread) {
    // Thirty-two posts of 32 MiB at once with a wrong key, as a frame without the key could post
    // them. WebKit holds each a while on its own before and after the host sees it, until its
    // garbage collector gets to them: about a quarter of all of them at the peak, measured
    // here. With a copy of its own of each post the host held three quarters or more.
    constexpr int kPosts = 32;
    constexpr int kPostMebibytes = 32;
    PeakWatch load;
    json page = page_value(
        std::string(kPostByHand) + R"js(
        const name = "x".repeat(Number(mebibytes) * 1048576);
        const replies = await Promise.all(Array.from({ length: Number(posts) }, () =>
            postByHand("greet", "0000000000wrong00000", { name })));
        return replies.every((reply) => reply === undefined);)js",
        texts({{"posts", std::to_string(kPosts)}, {"mebibytes", std::to_string(kPostMebibytes)}}),
        120s);
    const double growth = load.report(std::to_string(kPosts) + " posts of " +
                                      std::to_string(kPostMebibytes) + " MiB with a wrong key");
    EXPECT_EQ(page, true);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its quarantine";
#endif
    EXPECT_LT(growth, kPosts * kPostMebibytes / 2);
}

TEST_F(HostUnderLoad, APostLongerThanTheLimitIsRefusedUnread) {
    // Posted by hand with the right key: the shell's script would take seconds over a text this
    // long before posting it.
    json page = page_value(std::string(kPostByHand) + R"js(
        return JSON.parse(await postByHand("greet", key, { name: "x".repeat(Number(limit)) }));)js",
                           texts({{"key", app().builder().invoke_key.text()},
                                  {"limit", std::to_string(korvena::kMaxPostLength)}}),
                           60s);
    // The post is the name with the key, the command and the JSON around them.
    const std::size_t length = korvena::kMaxPostLength + 63;
    EXPECT_EQ(
        page,
        (json{{"error", "the call was not read: its post of " + std::to_string(length) +
                            " characters is longer than the " +
                            std::to_string(korvena::kMaxPostLength) + " that the host reads"}}));
}

TEST_F(HostUnderLoad, OneEventForManyListenersIsSerialisedOnce) {
    // An event of 8 MiB emitted once to a hundred listeners of the page, the first of which
    // throws. The host writes its text once for all of them: the post, its parse, that text and
    // WebKit's copies of them come to about eleven times the payload at the peak, measured
    // here. A text for each listener took the host past a gibibyte and stalled its loop for
    // seconds.
    constexpr int kListeners = 100;
    constexpr int kPayloadMebibytes = 8;
    PeakWatch load;
    json page = page_value(R"js(
        const { event } = window.__KORVENA__;
        const payload = "x".repeat(Number(mebibytes) * 1048576);
        const heard = [];
        let allHeard;
        const done = new Promise((resolve) => { allHeard = resolve; });
        const unlisten = await Promise.all(Array.from({ length: Number(listeners) }, (_, i) =>
            event.listen("big", (message) => {
                heard.push({ i, id: message.id, event: message.event, exact: message.payload === payload });
                if (heard.length === Number(listeners)) allHeard();
                if (i === 0) throw new Error("a listener that fails");
            })));
        await event.emit("big", payload);
        await done;
        await Promise.all(unlisten.map((stop) => stop()));
        heard.sort((a, b) => a.i - b.i);
        return {
            exact: heard.every((h) => h.exact && h.event === "big"),
            ids: new Set(heard.map((h) => h.id)).size,
            count: heard.length,
        };)js",
                           texts({{"listeners", std::to_string(kListeners)},
                                  {"mebibytes", std::to_string(kPayloadMebibytes)}}),
                           120s);
    const double growth = load.report("one event of " + std::to_string(kPayloadMebibytes) +
                                      " MiB to " + std::to_string(kListeners) + " listeners");
    EXPECT_EQ(page, (json{{"exact", true}, {"ids", kListeners}, {"count", kListeners}}));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its quarantine";
#endif
    EXPECT_LT(growth, 16 * kPayloadMebibytes);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return run_tests_in_shell();
}
