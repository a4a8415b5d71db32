#include "gtk_render_policy.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>

#include "gtk_ptr.hpp"

namespace korvena::gtk {

std::optional<std::string> gl_renderer_name(GdkDisplay* display) {
    GError* error = nullptr;
    auto context = adopt(gdk_display_create_gl_context(display, &error));
    if (!context || !gdk_gl_context_realize(context.get(), &error)) {
        g_clear_error(&error);
        return std::nullopt;
    }
    gdk_gl_context_make_current(context.get());
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::optional<std::string> renderer;
    if (name) renderer = name;
    gdk_gl_context_clear_current();
    return renderer;
}

bool is_software_renderer(const std::optional<std::string>& renderer) {
    if (!renderer) return true;
    std::string name = *renderer;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Mesa's rasterizers on the processor (llvmpipe, softpipe, the old swrast, lavapipe under
    // zink), Google's SwiftShader and the fallback driver of Windows' GL-on-D3D12 layer.
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe",
                                      "swiftshader", "basic render driver"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

void apply_render_policy(WebKitSettings* settings) {
    // Where GL is drawn by the processor, WebKit's GPU paths only add work: the 2D canvas is
    // drawn through the GL emulation (a glow step took 22 ms instead of 1.9 ms at 800 × 600),
    // compositing sends every frame through it again, and the web process crashed inside the
    // software driver in a third of the long strokes. Both off, WebKit paints on the processor
    // directly: the first second of a stroke had several times the frames in korvena's window
    // (figures in the window benchmark, bench/host/window_bench.cpp). Real GPUs keep both.
    static const bool software = is_software_renderer(gl_renderer_name(gdk_display_get_default()));
    if (!software) return;
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
}

}  // namespace korvena::gtk
