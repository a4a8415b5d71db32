#pragma once

#include <webkit/webkit.h>

namespace korvena::gtk {

// Saves the downloads that pages of the application origin start, in the user's download
// folder, under safe names that never replace an existing file, and never takes a failed
// download for a finished one. Downloads that other pages start are refused.
void handle_downloads(WebKitNetworkSession* session);

}  // namespace korvena::gtk
