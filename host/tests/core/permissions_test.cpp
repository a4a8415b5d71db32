#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "permissions.hpp"

using namespace korvena;

namespace {

// The main window's allowed commands, group by group, as the grant is documented.
const std::map<std::string, std::string> kGroupTable{
    {"app", "bundle_type identifier name register_listener remove_listener version shell_version"},
    {"event", "emit emit_to listen unlisten"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove "
     "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"opener", "open_url reveal_item_in_dir"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"recovery", "fetch keep"},
    {"resources", "close"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click "
     "set_temp_dir_path set_title set_tooltip set_visible"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "available_monitors current_monitor cursor_position get_all_windows inner_position inner_size "
     "internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled is_focused "
     "is_fullscreen is_maximizable is_maximized is_minimizable is_minimized is_resizable "
     "is_visible "
     "monitor_from_point outer_position outer_size primary_monitor scale_factor theme title"},
};

std::set<std::string, std::less<>> documented_list() {
    std::set<std::string, std::less<>> list;
    for (const auto& [group, commands] : kGroupTable) {
        std::istringstream words(commands);
        for (std::string command; words >> command;) list.insert("plugin:" + group + "|" + command);
    }
    return list;
}

}  // namespace

TEST(Permissions, MainWindowIsGrantedExactlyTheDocumentedList) {
    Permissions granted = granted_permissions();
    ASSERT_EQ(granted.windows.size(), 1u);
    EXPECT_EQ(granted.windows[0].window_label, "main");
    EXPECT_EQ(granted.windows[0].commands.size(), 92u);
    EXPECT_EQ(granted.windows[0].commands, documented_list());
}

TEST(Permissions, ComparesWholeIdentifiersForTheRightWindow) {
    Permissions granted = granted_permissions();
    struct Case {
        const char* window;
        const char* identifier;
        bool allowed;
    };
    const Case cases[] = {
        {"main", "plugin:window|title", true},
        {"main", "plugin:opener|open_url", true},
        {"main", "plugin:webview|internal_toggle_devtools", true},
        {"main", "plugin:recovery|keep", true},
        {"other", "plugin:recovery|fetch", false},
        {"other", "plugin:window|title", false},
        {"Main", "plugin:window|title", false},
        {"main", "plugin:window|set_title", false},
        {"main", "plugin:window|close", false},
        {"main", "plugin:window|set_size", false},
        {"main", "plugin:window|hide", false},
        {"main", "plugin:opener|open_path", false},
        {"main", "plugin:window|Title", false},
        {"main", "plugin:window|title|extra", false},
        {"main", "plugin:window|title ", false},
        {"main", "plugin:window", false},
        {"main", "plugin:|title", false},
        {"main", "window|title", false},
        {"main", "greet", false},
        {"main", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(granted.allows(c.window, c.identifier), c.allowed)
            << c.window << " " << c.identifier;
}
