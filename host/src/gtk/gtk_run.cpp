// The event loop on GTK: one application, its windows created when the loop is ready, and the
// exit code once the last window is gone.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "backend.hpp"
#include "loop_state.hpp"
#include "gtk_accessibility.hpp"
#include "gtk_bridge.hpp"
#include "gtk_downloads.hpp"
#include "gtk_ptr.hpp"
#include "gtk_render_policy.hpp"
#include "gtk_scheme.hpp"
#include "gtk_window.hpp"
#include "gtk_windows.hpp"

// Generated with the icon bundle. Registered by hand: a bundle that registers itself from a
// constructor is left out of the program by the linker, since nothing refers to it.
extern "C" void korvena_icons_register_resource(void);

namespace korvena {
namespace {

// Where the compiled-in icons are found; the resource bundle is built from the icon folder.
constexpr const char* kIconResourcePath = "/korvena/icons";

struct GtkLoop : LoopState<gtk::Windows> {
    explicit GtkLoop(App& app) : LoopState(app, gtk::kAppOrigin) {}

    gtk::GObjectPtr<WebKitNetworkSession> session;
};

// The web view keeps its profile (storage, cache) in folders named after the identifier.
gtk::GObjectPtr<WebKitNetworkSession> profile_session(const std::string& identifier) {
    gtk::GCharPtr data(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
    gtk::GCharPtr cache(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
    return gtk::adopt(webkit_network_session_new(data.get(), cache.get()));
}

void activate_cb(GtkApplication* application, gpointer user_data) {
    auto& state = *static_cast<GtkLoop*>(user_data);
    const Context& context = state.app.context();

    GdkDisplay* display = gdk_display_get_default();
    korvena_icons_register_resource();
    gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(display), kIconResourcePath);
    const char* icon_name = context.identity.identifier.c_str();

    WebKitWebContext* web_context = webkit_web_context_get_default();
    gtk::register_app_scheme(web_context, *context.assets);
    state.session = profile_session(context.identity.identifier);
    gtk::handle_downloads(state.session.get());

    for (const WindowConfig& config : context.app.windows) {
        if (!config.create) continue;
        auto content = gtk::page_content(context, state.app.builder().invoke_key);
        auto window = gtk::create_window(application, config, web_context, state.session.get(),
                                         content.get(), icon_name);
        if (!window) {
            state.setup_error = window.error();
            g_application_quit(G_APPLICATION(application));
            return;
        }
        state.windows.add(window.value());
        gtk::connect_bridge(window->view, state.services.bridge, config.label,
                            state.page_replaced(config.label));
    }
    // Windows that GTK or WebKit open later (a file chooser, say) show the same icon; the themes
    // have been read by now.
    gtk_window_set_default_icon_name(icon_name);
}

}  // namespace

Result<int> run_event_loop(App& app) {
    auto session_bus = gtk::keep_accessibility_off_without_session_bus();
    if (!gtk_init_check()) {
        const char* display = g_getenv("DISPLAY");
        return Error{std::string("cannot open display: ") + (display ? display : "")};
    }
    gtk::start_render_probe(gdk_display_get_default());
    GtkLoop state(app);
    auto application = gtk::adopt(
        gtk_application_new(app.context().identity.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
    g_signal_connect(application.get(), "activate", G_CALLBACK(activate_cb), &state);
    // The program takes no arguments, so GLib is given none to interpret.
    int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
    if (state.setup_error) return *state.setup_error;
    return status;
}

}  // namespace korvena
