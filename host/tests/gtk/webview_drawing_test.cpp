// Nothing but Clear Canvas erases the drawing, in the real shell at a scale of 2: WebKit's context
// menu offers nothing that leaves the page, a browser's keys for reloading and going back do
// nothing, a page loaded again (its web process killed, or a script reloading it) comes back
// with its picture, pixel for pixel, and its settings, and undo and redo bring back every
// picture of the history pixel for pixel, one at a time or held down. Input comes from xdotool.

#include <gtest/gtest.h>

#include <gdk/x11/gdkx.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "process_memory.hpp"
#include "shell_harness.hpp"

using namespace shell_harness;
using nlohmann::json;

namespace {

void xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = -1;
    g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                 nullptr, &status, nullptr);
    ASSERT_EQ(status, 0) << arguments[1];
}

std::string window_id() {
    return std::to_string(
        gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(main_window()))));
}

// Where a point of the page (CSS px) lies in the window for xdotool, which counts the screen's
// pixels.
std::vector<std::string> at(double x, double y) {
    double scale = gtk_widget_get_scale_factor(GTK_WIDGET(main_window()));
    return {"mousemove", "--window", window_id(), std::to_string(int(x * scale)),
            std::to_string(int(y * scale))};
}

// The centre of the element with `id`, in the page's CSS px.
std::pair<double, double> centre_of(const std::string& id) {
    json centre = page_value(
        "const box = document.getElementById(id).getBoundingClientRect();"
        "return [box.x + box.width / 2, box.y + box.height / 2];",
        g_variant_new_parsed("{'id': <%s>}", id.c_str()));
    return {centre[0].get<double>(), centre[1].get<double>()};
}

// Counts what reaches the page from now on, so that a test knows its input has arrived.
void count_input() {
    page_value(R"js(
        if (!window.seen)
            for (const type of ["mouseup", "keydown", "contextmenu"])
                addEventListener(type, () => { window.seen[type] += 1; }, true);
        window.seen = { mouseup: 0, keydown: 0, contextmenu: 0 };
        return null;)js");
}

void wait_for_input(const char* type, int count) {
    const std::string seen = std::string("return window.seen.") + type + ";";
    EXPECT_TRUE(wait_until([&] { return page_value(seen) == count; })) << type;
}

// A stroke through the page's points by the real pointer.
void stroke(const std::vector<std::pair<double, double>>& points) {
    const int before = page_value("return window.seen.mouseup;").get<int>();
    std::vector<std::string> arguments = at(points[0].first, points[0].second);
    arguments.insert(arguments.end(), {"mousedown", "1"});
    for (const auto& [x, y] : points) {
        std::vector<std::string> move = at(x, y);
        arguments.insert(arguments.end(), move.begin(), move.end());
        arguments.insert(arguments.end(), {"sleep", "0.02"});
    }
    arguments.insert(arguments.end(), {"mouseup", "1"});
    xdotool(arguments);
    wait_for_input("mouseup", before + 1);
}

// A digest of every pixel of the Drawing canvas, with its size.
constexpr const char* kPicture = R"js(
    const canvas = document.getElementById("drawingCanvas");
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
    return canvas.width + "x" + canvas.height + ":" + digest.join(",");)js";

// Whether the host keeps the picture on screen. Both go through the browser's own decoder, which
// need not give a PNG's pixels back exactly (WebKit's does not), but gives the same for the same
// pixels: the picture on screen as a PNG, and the kept one as the page fetches it.
const std::string kHostKeepsThePicture = std::string(R"js(
    const digest = async (png) => {
        const bitmap = await createImageBitmap(png);
        const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
        context.drawImage(bitmap, 0, 0);
        const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
        return new Uint8Array(await crypto.subtle.digest("SHA-256", data)).join(",");
    };
    try {)js") + kFetchKeptPng + R"js(
        if (!bytes) return false;
        const shown = await new Promise((resolve) => document.getElementById("drawingCanvas").toBlob(resolve));
        return (await digest(new Blob([bytes]))) === (await digest(shown));
    } catch (error) {
        // A newer picture replaced the kept one while it was being fetched.
        return false;
    }
)js";

// What the panel shows of every setting, as a user would see it.
constexpr const char* kPanel = R"js(
    const byId = (id) => document.getElementById(id);
    return {
        values: ["colorPicker", "backgroundColorPicker", "lineWidth", "sectors", "glowStrength"]
            .map((id) => byId(id).value),
        shown: ["lineWidthValue", "sectorsValue", "glowStrengthValue"].map((id) => byId(id).textContent),
        toggles: ["guidesToggle", "rainbowToggle", "eraserToggle", "glowToggle"]
            .map((id) => [byId(id).checked, byId(id).disabled]),
        strengthRow: byId("glowStrengthControl").classList.contains("visible"),
        background: byId("guideCanvas").style.backgroundColor,
        panelShown: byId("settingsModal").classList.contains("modal-visible"),
    };)js";

// The settings the page holds, as it hands them to the host with its next change: the host's
// copy is first overwritten, so that what comes back is the page's own.
json page_settings() {
    return page_value(R"js(
        const invoke = window.__KORVENA__.core.invoke;
        await invoke("plugin:recovery|keep", { settings: { overwritten: true } });
        document.getElementById("sectors").dispatchEvent(new Event("input", { bubbles: true }));
        for (const until = performance.now() + 10000; performance.now() < until; ) {
            const { settings } = await invoke("plugin:recovery|fetch", {});
            if (!settings.overwritten) return settings;
            await new Promise((resolve) => setTimeout(resolve, 20));
        }
        return "the page did not hand its settings over";)js");
}

// Glow and every setting changed from its start, as the panel's controls set them.
void use_glow() {
    page_value(R"js(
        const set = (id, value, type) => {
            const control = document.getElementById(id);
            if (type === "change") control.checked = value;
            else control.value = value;
            control.dispatchEvent(new Event(type, { bubbles: true }));
        };
        set("colorPicker", "#ffaa00", "input");
        set("backgroundColorPicker", "#102030", "input");
        set("lineWidth", 8, "input");
        set("sectors", 9, "input");
        set("rainbowToggle", true, "change");
        set("glowToggle", true, "change");
        set("glowStrength", 24, "input");
        set("guidesToggle", false, "change");
        return null;)js");
}

// A drawing with glow and every setting changed from its start.
void draw_with_glow() {
    use_glow();
    stroke({{300, 200}, {340, 230}, {380, 220}, {400, 260}});
    stroke({{250, 350}, {300, 380}, {320, 420}});
}

void wait_until_the_host_keeps_the_picture() {
    EXPECT_TRUE(
        wait_until([] { return page_value(kHostKeepsThePicture, nullptr, 60s) == true; }, 60s))
        << "the host did not get the picture on screen";
}

// Waits until the view shows a new document of the drawing page that has finished its set-up.
void wait_for_the_page_anew() {
    EXPECT_TRUE(wait_until(
        [] {
            auto page = await_page(
                "return window.seen === undefined && document.readyState === 'complete' && "
                "document.getElementById('undoButton').disabled;",
                nullptr, 2s);
            return page->value == true;
        },
        60s))
        << "the page did not come back";
}

void expect_the_drawing_back(const std::function<void()>& reload) {
    load_drawing_page();
    count_input();
    draw_with_glow();
    wait_until_the_host_keeps_the_picture();
    const json picture = page_value(kPicture);
    const json panel = page_value(kPanel);
    const json settings = page_settings();
    ASSERT_TRUE(settings.is_object()) << settings;
    EXPECT_EQ(settings["glow"], true);
    EXPECT_EQ(settings["glowStrength"], 24);
    EXPECT_GT(settings["hue"], 0);

    reload();
    wait_for_the_page_anew();
    EXPECT_TRUE(wait_until([&] { return page_value(kPicture) == picture; }, 30s))
        << "the picture came back otherwise";
    EXPECT_EQ(page_value(kPanel), panel);
    EXPECT_EQ(page_settings(), settings);
}

// The first test, in a new run: the host keeps nothing of any run before.
TEST(Drawing, StartsEmptyInANewRun) {
    load_drawing_page();
    EXPECT_EQ(page_value("return await window.__KORVENA__.core.invoke('plugin:recovery|fetch');"),
              nullptr);
    EXPECT_EQ(page_value("return window.devicePixelRatio;"), 2) << "the test needs GDK_SCALE=2";
}

TEST(Drawing, ComesBackWhenTheWebProcessIsKilled) {
    expect_the_drawing_back([] {
        pid_t web = descendant_named("WebKitWebProces");
        ASSERT_NE(web, 0);
        ASSERT_EQ(kill(web, SIGKILL), 0);
    });
}

TEST(Drawing, ComesBackWhenAScriptReloadsThePage) {
    expect_the_drawing_back(
        [] { page_value("setTimeout(() => location.reload()); return null;"); });
}

// The picture on the Drawing canvas once it has stopped changing.
json settled_picture() {
    json picture = page_value(kPicture);
    for (int tries = 0; tries < 50; ++tries) {
        wait_until([] { return false; }, 100ms);
        json again = page_value(kPicture);
        if (again == picture) return picture;
        picture = again;
    }
    ADD_FAILURE() << "the picture went on changing";
    return picture;
}

void expect_picture(const json& expected, const std::string& after) {
    EXPECT_TRUE(wait_until([&] { return page_value(kPicture) == expected; }, 10s))
        << "after " << after << " the picture is not the one the history holds";
}

// The pictures below the top of the history are held as PNGs and come back through a decoder,
// at each undo and at each redo, and WebKit's own decoder darkens the faint edges of a glow. A
// key held down passes pictures by without drawing them; it must still end on the right one.
TEST(History, BringsBackEveryPictureExactly) {
    load_drawing_page();
    count_input();
    use_glow();
    // The picture the page starts with is the one the test before left the host.
    std::vector<json> pictures{settled_picture()};
    const std::pair<double, double> starts[] = {
        {300, 200}, {520, 180}, {260, 420}, {600, 380}, {420, 300}};
    for (auto [x, y] : starts) {
        stroke({{x, y}, {x + 40, y + 30}, {x + 80, y + 20}, {x + 100, y + 60}});
        pictures.push_back(settled_picture());
    }
    // Time for the workers to encode every picture below the top of the history.
    wait_until([] { return false; }, 3s);
    const int last = int(pictures.size()) - 1;
    for (int k = last - 1; k >= 0; --k) {
        xdotool({"key", "ctrl+z"});
        expect_picture(pictures[k], "an undo to picture " + std::to_string(k));
    }
    for (int k = 1; k <= last; ++k) {
        xdotool({"key", "ctrl+y"});
        expect_picture(pictures[k], "a redo to picture " + std::to_string(k));
    }
    // Held down: a key every 60 ms, as a keyboard repeats it.
    for (auto [key, expected] : {std::pair{"ctrl+z", 0}, std::pair{"ctrl+y", last}}) {
        std::vector<std::string> held{"key", "--delay", "60"};
        held.insert(held.end(), last, key);
        xdotool(held);
        expect_picture(pictures[expected], std::string("a burst of ") + key);
    }
}

// Records what WebKit offers in a context menu and what is left of it for GTK to show, by stock
// action: our filter runs first, this after it, unless the filter has kept the menu from being
// shown.
struct MenuWatch {
    std::vector<int> offered;
    std::optional<std::vector<int>> shown;

    static std::vector<int> actions(WebKitContextMenu* menu) {
        std::vector<int> found;
        for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next)
            found.push_back(webkit_context_menu_item_get_stock_action(
                static_cast<WebKitContextMenuItem*>(entry->data)));
        return found;
    }
};

bool menu_on_screen(GtkWidget* widget) {
    if (GTK_IS_POPOVER(widget) && gtk_widget_get_visible(widget)) return true;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child))
        if (menu_on_screen(child)) return true;
    return false;
}

TEST(ContextMenu, OffersNothingThatLeavesThePage) {
    load_drawing_page();
    MenuWatch watch;
    WebKitWebView* view = main_view();
    guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
    gulong hook = g_signal_add_emission_hook(
        signal, 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
            auto* menu = WEBKIT_CONTEXT_MENU(g_value_get_object(&values[1]));
            static_cast<MenuWatch*>(data)->offered = MenuWatch::actions(menu);
            return TRUE;
        },
        &watch, nullptr);
    gulong handler =
        g_signal_connect(view, "context-menu",
                         G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu,
                                        WebKitHitTestResult*, gpointer data) -> gboolean {
                             static_cast<MenuWatch*>(data)->shown = MenuWatch::actions(menu);
                             return FALSE;
                         }),
                         &watch);

    const std::vector<int> navigation{WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
                                      WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                                      WEBKIT_CONTEXT_MENU_ACTION_RELOAD};
    const std::vector<int> editing{WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                   WEBKIT_CONTEXT_MENU_ACTION_PASTE};
    // The drawing page offers no text to select or edit; a page with a text field shows that
    // the menu keeps what stays in the page.
    constexpr const char* kTextPage =
        "<textarea id='text' style='position:fixed;inset:100px'>some text</textarea>";
    struct Case {
        const char* where;
        const char* page;     // HTML of a page of the application's origin, or the drawing page
        const char* element;  // a selector
        bool panel_open;
        std::vector<int> offered;  // among what WebKit offers
        bool shown;                // what is left of it, all of what was offered but navigation
    };
    const Case cases[] = {
        {"the settings button", nullptr, "#openSettingsButton", false, navigation, false},
        {"the open panel", nullptr, "#settingsModal h2", true, navigation, false},
        {"the canvas", nullptr, "#drawingCanvas", false, {}, false},
        {"selected text in a field", kTextPage, "#text", false, editing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.page)
            load([&](WebKitWebView* view) {
                webkit_web_view_load_html(view, c.page, "korvena://localhost/text.html");
            });
        count_input();
        json box = page_value(
            R"js(
            document.getElementById("settingsModal")?.classList.toggle("modal-visible", panel === "yes");
            const element = document.querySelector(selector);
            element.select?.();
            const box = element.getBoundingClientRect();
            return [box.x + box.width / 2, box.y + box.height / 2];)js",
            g_variant_new_parsed("{'selector': <%s>, 'panel': <%s>}", c.element,
                                 c.panel_open ? "yes" : "no"));
        // The panel fades in before it takes the pointer.
        wait_until([] { return false; }, 500ms);
        watch = {};
        std::vector<std::string> click = at(box[0].get<double>(), box[1].get<double>());
        click.insert(click.end(), {"click", "3"});
        xdotool(click);
        wait_for_input("contextmenu", 1);
        // The menu comes up in a later turn than the page's event, if at all.
        wait_until([] { return false; }, 500ms);
        for (int action : c.offered)
            EXPECT_NE(std::find(watch.offered.begin(), watch.offered.end(), action),
                      watch.offered.end())
                << "WebKit did not offer action " << action;
        if (c.offered.empty()) EXPECT_TRUE(watch.offered.empty());
        std::vector<int> left;
        for (int action : watch.offered)
            if (std::find(navigation.begin(), navigation.end(), action) == navigation.end())
                left.push_back(action);
        EXPECT_EQ(watch.shown, c.shown ? std::optional(left) : std::nullopt);
        EXPECT_EQ(menu_on_screen(GTK_WIDGET(main_window())), c.shown);
        if (c.shown) xdotool({"key", "Escape"});
        EXPECT_TRUE(wait_until([] { return !menu_on_screen(GTK_WIDGET(main_window())); }));
    }
    g_signal_handler_disconnect(view, handler);
    g_signal_remove_emission_hook(signal, hook);
}

// A browser reloads on these keys and goes back on the last two; here each reaches the page
// and nothing else happens: the document and its drawing stay.
TEST(Keys, ThatReloadOrGoBackInABrowserLeaveThePage) {
    // A page before the drawing page, for going back to.
    load([](WebKitWebView* view) { webkit_web_view_load_uri(view, "korvena://localhost/?first"); });
    load_drawing_page();
    count_input();
    page_value("window.marker = 'this document'; return null;");
    stroke({{300, 200}, {360, 240}});
    // The page restores the drawing of the test before, and the stroke lands on it.
    wait_until_the_host_keeps_the_picture();
    const json picture = page_value(kPicture);
    auto [x, y] = centre_of("drawingCanvas");
    xdotool(at(x, y));
    int keys = 0;
    for (const std::string key : {"F5", "ctrl+r", "ctrl+shift+r", "alt+Left", "BackSpace"}) {
        SCOPED_TRACE(key);
        xdotool({"key", key});
        // Each key of a combination reaches the page on its own.
        keys += 1 + std::count(key.begin(), key.end(), '+');
        wait_for_input("keydown", keys);
        wait_until([] { return false; }, 500ms);
        EXPECT_STREQ(webkit_web_view_get_uri(main_view()), kDrawingPage);
        EXPECT_EQ(page_value("return window.marker;"), "this document");
        EXPECT_EQ(page_value(kPicture), picture);
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return run_tests_in_shell();
}
