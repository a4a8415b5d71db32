#pragma once

#include <webkit/webkit.h>

namespace korvena::gtk {

// Saves the session's downloads in the user's download folder under names that never replace
// an existing file, and never takes a failed download for a finished one.
void handle_downloads(WebKitNetworkSession* session);

}  // namespace korvena::gtk
