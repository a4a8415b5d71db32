#include "permissions.hpp"

#include <algorithm>

namespace korvena {
namespace {

// A group's default permission set: the commands it allows.
struct DefaultSet {
    std::string_view group;
    std::vector<std::string_view> commands;
};

// The core default set is the union of these; the window group grants queries and the
// maximize toggle only, so a page can neither move, resize, retitle, hide nor close a window.
const std::vector<DefaultSet>& core_default_sets() {
    static const std::vector<DefaultSet> sets{
        {"path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
          "is_absolute"}},
        {"event", {"listen", "unlisten", "emit", "emit_to"}},
        {"window", {"get_all_windows",    "scale_factor",
                    "inner_position",     "outer_position",
                    "inner_size",         "outer_size",
                    "is_fullscreen",      "is_minimized",
                    "is_maximized",       "is_focused",
                    "is_decorated",       "is_resizable",
                    "is_maximizable",     "is_minimizable",
                    "is_closable",        "is_visible",
                    "is_enabled",         "title",
                    "current_monitor",    "primary_monitor",
                    "monitor_from_point", "available_monitors",
                    "cursor_position",    "theme",
                    "is_always_on_top",   "internal_toggle_maximize"}},
        {"webview",
         {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
        {"app",
         {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
          "remove_listener"}},
        {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"resources", {"close"}},
        {"menu",
         {"new",
          "append",
          "prepend",
          "insert",
          "remove",
          "remove_at",
          "items",
          "get",
          "popup",
          "create_default",
          "set_as_app_menu",
          "set_as_window_menu",
          "text",
          "set_text",
          "is_enabled",
          "set_enabled",
          "set_accelerator",
          "set_as_windows_menu_for_nsapp",
          "set_as_help_menu_for_nsapp",
          "is_checked",
          "set_checked",
          "set_icon"}},
        {"tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
          "set_visible", "set_temp_dir_path", "set_icon_as_template",
          "set_show_menu_on_left_click"}},
    };
    return sets;
}

// The opener's default set: opening URLs and revealing items, plus the URL scope below.
// Opening paths is not in it.
const DefaultSet kOpenerDefaultSet{"opener", {"open_url", "reveal_item_in_dir"}};

// The recovery service's set: keeping the page's drawing for the run and fetching it back.
const DefaultSet kRecoveryDefaultSet{"recovery", {"keep", "fetch"}};

UrlScope default_opener_urls() {
    UrlScope scope;
    for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
        scope.allow.push_back({pattern, {AppRule::Kind::DefaultHandlerOnly, {}}});
    return scope;
}

void grant(WindowGrant& window, const DefaultSet& set) {
    for (std::string_view command : set.commands)
        window.commands.insert("plugin:" + std::string(set.group) + "|" + std::string(command));
}

}  // namespace

bool Permissions::allows(std::string_view window_label, std::string_view identifier) const {
    return std::any_of(windows.begin(), windows.end(), [&](const WindowGrant& window) {
        return window.window_label == window_label && window.commands.contains(identifier);
    });
}

Permissions granted_permissions() {
    WindowGrant main{"main", {}};
    for (const DefaultSet& set : core_default_sets()) grant(main, set);
    grant(main, kOpenerDefaultSet);
    grant(main, kRecoveryDefaultSet);
    return Permissions{{std::move(main)}, default_opener_urls()};
}

}  // namespace korvena
