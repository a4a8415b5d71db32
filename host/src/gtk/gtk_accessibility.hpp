#pragma once

#include <gio/gio.h>

#include "gtk_ptr.hpp"

namespace korvena::gtk {

// Call before GTK starts. GTK 4.8 finds an accessibility bus through the X display too (the
// root window announces one wherever a program of the desktop's has started it), yet puts the
// application on it by way of the session bus. Without a session bus its accessibility code
// crashes when the window closes, and with an announced bus that never answers it blocks the
// main thread for good. No assistive program can reach a window without a session bus, so
// then GTK's accessibility is turned off, with one line on the standard error stream, unless
// GTK_A11Y already says how it should be. The session bus, when there is one, is returned, to
// be held while the loop runs: the application finds the same connection instead of making
// another.
GObjectPtr<GDBusConnection> keep_accessibility_off_without_session_bus();

}  // namespace korvena::gtk
