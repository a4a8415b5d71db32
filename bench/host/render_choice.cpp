// Prints how korvena's web view renders on this display, in bare_window's terms: "never" where
// the GL driver draws on the processor and korvena turns WebKit's GPU paths off, "default"
// where it keeps WebKit's defaults. The bare window then renders the same way, without paying
// for the question.
//
//   render_choice

#include <gtk/gtk.h>

#include <cstdio>

#include "gtk_render_policy.hpp"

int main() {
    if (!gtk_init_check()) return 1;
    GdkDisplay* display = gdk_display_get_default();
    bool software = korvena::gtk::is_software_renderer(korvena::gtk::gl_renderer_name(display));
    std::puts(software ? "never" : "default");
}
