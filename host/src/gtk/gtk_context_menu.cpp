#include "gtk_context_menu.hpp"

#include <vector>

namespace korvena::gtk {
namespace {

// A reload or a step through the history loads the page anew, and the drawing with its history
// goes with it; opening a link here replaces the page. The rest open or save elsewhere, which a
// drawing program's menu does not offer, and the inspector is the developers'.
bool leaves_the_page(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
            return true;
        default:
            return false;
    }
}

// Separators are kept only between two items that stay.
gboolean context_menu_cb(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
    std::vector<WebKitContextMenuItem*> gone;
    WebKitContextMenuItem* separator_before = nullptr;
    bool any_kept = false;
    for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(entry->data);
        if (webkit_context_menu_item_is_separator(item)) {
            if (!any_kept || separator_before) gone.push_back(item);
            else separator_before = item;
        } else if (leaves_the_page(webkit_context_menu_item_get_stock_action(item))) {
            gone.push_back(item);
        } else {
            any_kept = true;
            separator_before = nullptr;
        }
    }
    if (separator_before) gone.push_back(separator_before);
    for (WebKitContextMenuItem* item : gone) webkit_context_menu_remove(menu, item);
    return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void keep_page_in_context_menu(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(context_menu_cb), nullptr);
}

}  // namespace korvena::gtk
