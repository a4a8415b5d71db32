#pragma once
// WebKit's context menu in a window that is a drawing program, not a browser.

#include <webkit/webkit.h>

namespace korvena::gtk {

// Takes out of `view`'s context menu every item that leaves or replaces the page (back, forward,
// stop, reload, links and media opened or saved) or opens the inspector; a menu with nothing
// left is not shown.
void keep_page_in_context_menu(WebKitWebView* view);

}  // namespace korvena::gtk
