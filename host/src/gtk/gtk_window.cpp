#include "gtk_window.hpp"

#include <string>

#include "asset_handler.hpp"
#include "fatal.hpp"
#include "gtk_context_menu.hpp"
#include "gtk_render_policy.hpp"
#include "gtk_scheme.hpp"
#include "restart_backoff.hpp"

namespace korvena::gtk {
namespace {

// Requests for new windows are dropped: no second window opens and a script gets none.
GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// GTK opens its own inspector on these keys when nothing else claims them; the page sees
// them first, then they stop here.
gboolean swallow_inspector_keys_cb(GtkEventControllerKey*, guint keyval, guint,
                                   GdkModifierType state, gpointer) {
    constexpr auto kMods = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    if ((state & (kMods | GDK_ALT_MASK | GDK_SUPER_MASK)) != kMods) return FALSE;
    guint key = gdk_keyval_to_lower(keyval);
    return key == GDK_KEY_i || key == GDK_KEY_d;
}

// WebKit hands every key press to a text view of its own, a hidden child of the web view, to
// learn which editing command the key stands for. Each press restarts that view's caret blink,
// which GTK drives from the window's frame clock: the clock then ticks at every frame until the
// blink times out (ten seconds by default), waking the program 60 times a second and holding
// each resize back to the next tick. No one sees that caret, so it is turned off, which ends
// the blink; the view goes on translating keys as before. The carets in the page are drawn by
// the web process and blink as ever.
void stop_hidden_caret(WebKitWebView* view) {
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(view)); child;
         child = gtk_widget_get_next_sibling(child))
        if (GTK_IS_TEXT_VIEW(child)) gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(child), FALSE);
}

// Links, files and text dragged onto the window are the shell's: left to WebKit, a dropped
// link would be loaded in place of the page, and the drawing lost with it. Taking the drop
// before the view sees it keeps the page. Nothing is done with what was dropped, and the
// source is told so, so that a program offering a move never deletes what it offered.
gboolean take_drop_cb(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer) {
    gdk_drop_finish(drop, GdkDragAction(0));
    return TRUE;
}

// Takes drops of every format on `widget` before its children, in the capture phase.
void take_drops(GtkWidget* widget) {
    GtkDropTargetAsync* target = gtk_drop_target_async_new(
        nullptr, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    g_signal_connect(target, "drop", G_CALLBACK(take_drop_cb), nullptr);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(target));
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "ran out of memory";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            break;
    }
    return "was ended";
}

// A view's reloads after its web process went, kept with the view and freed with it.
struct Recovery {
    WebKitWebView* view;
    RestartBackoff backoff;
    guint pending_reload = 0;
};

gboolean reload_cb(gpointer data) {
    auto* recovery = static_cast<Recovery*>(data);
    recovery->pending_reload = 0;
    webkit_web_view_reload(recovery->view);
    return G_SOURCE_REMOVE;
}

// A reload still to come would start a web process for a view that is going.
void cancel_reload_cb(GtkWidget*, gpointer data) {
    auto* recovery = static_cast<Recovery*>(data);
    if (recovery->pending_reload) g_source_remove(recovery->pending_reload);
    recovery->pending_reload = 0;
}

// Once the web process has gone the view keeps its last picture but nothing in it answers; a
// reload starts a new process with the page. A process that dies at every start would have
// the view reload without end, so the reloads back off, and once they have failed repeatedly
// they come only at the longest delay. Each one is said in a line.
void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto* recovery = static_cast<Recovery*>(data);
    RestartBackoff::Restart restart = recovery->backoff.failed(RestartBackoff::Clock::now());
    write_line(restart_line(std::string("the web process ") + termination_text(reason),
                            "reloading the page", restart));
    if (recovery->pending_reload) g_source_remove(recovery->pending_reload);
    recovery->pending_reload =
        g_timeout_add(static_cast<guint>(restart.delay.count()), reload_cb, recovery);
}

// The view holds its recovery: freed when the view is, its pending reload cancelled as soon as
// the view is destroyed.
void recover_from_web_process_ends(WebKitWebView* view) {
    auto* recovery = new Recovery{view, {}, 0};
    g_object_set_data_full(G_OBJECT(view), "korvena-recovery", recovery,
                           [](gpointer data) { delete static_cast<Recovery*>(data); });
    g_signal_connect(view, "destroy", G_CALLBACK(cancel_reload_cb), recovery);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb),
                     recovery);
}

WebKitWebView* create_web_view(const WindowConfig& config, WebKitWebContext* web_context,
                               WebKitNetworkSession* session, WebKitUserContentManager* content) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, config.devtools);
    webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
    apply_render_policy(settings);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                              "network-session", session, "settings", settings,
                                              "user-content-manager", content, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "create", G_CALLBACK(create_cb), nullptr);
    keep_page_in_context_menu(view);
    stop_hidden_caret(view);
    recover_from_web_process_ends(view);
    return view;
}

// The record's size is the page's. A title bar that GTK draws itself (client-side decorations,
// the rule on Wayland) is a child of the window beside the page and counts in the window's
// default size, so the window is made taller by it. GTK adds it when the window is realized.
void size_around_page(GtkWindow* window, GtkWidget* page, int width, int height) {
    gtk_widget_realize(GTK_WIDGET(window));
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window)); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (child == page || !gtk_widget_get_visible(child)) continue;
        int child_height = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, nullptr, &child_height, nullptr,
                           nullptr);
        height += child_height;
    }
    gtk_window_set_default_size(window, width, height);
}

}  // namespace

Result<ShellWindow> create_window(GtkApplication* application, const WindowConfig& config,
                                  WebKitWebContext* web_context, WebKitNetworkSession* session,
                                  WebKitUserContentManager* content, const char* icon_name) {
    GtkWidget* widget = gtk_application_window_new(application);
    if (!widget) return Error{"the window `" + config.label + "` could not be created"};
    auto* window = GTK_WINDOW(widget);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_deletable(window, config.closable);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);

    WebKitWebView* view = create_web_view(config, web_context, session, content);
    GtkWidget* frame = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
    gtk_box_append(GTK_BOX(frame), GTK_WIDGET(view));
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_BUBBLE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(swallow_inspector_keys_cb), nullptr);
    gtk_widget_add_controller(frame, keys);
    if (config.drag_drop_enabled) take_drops(frame);
    gtk_window_set_child(window, frame);
    size_around_page(window, frame, int(config.width), int(config.height));

    webkit_web_view_load_uri(view, window_page_url(kAppOrigin, config.url).c_str());
    // The first icon looked up makes GTK read the icon themes, which takes tens of
    // milliseconds. Given once the load has started, on the window already realized above,
    // that reading runs while the web process starts instead of holding the load back; the
    // window still has its icon before it is shown.
    gtk_window_set_icon_name(window, icon_name);
    if (config.visible) {
        gtk_window_present(window);
        if (config.focus) gtk_widget_grab_focus(GTK_WIDGET(view));
    }
    return ShellWindow(config, window, view);
}

}  // namespace korvena::gtk
