#include "gtk_render_policy.hpp"

#include <X11/Xlib.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <memory>
#include <string_view>
#include <system_error>

#include "gtk_ptr.hpp"

namespace korvena::gtk {
namespace {

// The question asked on its own thread while start-up goes on, on X11; elsewhere it waits
// for the web view, which asks GDK.
std::future<std::optional<std::string>>& early_renderer_name() {
    static std::future<std::optional<std::string>> answer;
    return answer;
}

// GDK's own switches for its GL, GDK_DEBUG=gl-disable (GTK 4.8) and GDK_DISABLE=gl (later
// versions): with GDK's GL off, the driver is not asked behind GDK's back, and its answer is
// GDK's "no GL", as it was before the question was asked early.
bool gdk_gl_turned_off() {
    auto names = [](const char* variable, std::string_view wanted) {
        const char* set = g_getenv(variable);
        for (std::string_view value = set ? set : ""; !value.empty();) {
            std::size_t end = value.find_first_of(",:; ");
            if (value.substr(0, end) == wanted) return true;
            if (end == std::string_view::npos) break;
            value.remove_prefix(end + 1);
        }
        return false;
    };
    return names("GDK_DEBUG", "gl-disable") || names("GDK_DISABLE", "gl");
}

}  // namespace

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

std::optional<std::string> x11_renderer_name(const std::string& display_name) {
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display_name.c_str()),
                                                           XCloseDisplay);
    if (!connection || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
        !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_KHR_platform_x11"))
        return std::nullopt;
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_X11_KHR, connection.get(), nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
    std::optional<std::string> renderer;
    const EGLint config_wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") &&
        eglBindAPI(EGL_OPENGL_API) &&
        eglChooseConfig(display, config_wanted, &config, 1, &configs) && configs == 1) {
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
        if (context != EGL_NO_CONTEXT) {
            if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
                if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
                    renderer = name;
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(display, context);
        }
    }
    eglTerminate(display);
    eglReleaseThread();
    return renderer;
}

bool is_software_renderer(const std::optional<std::string>& renderer) {
    if (!renderer) return true;
    std::string name = *renderer;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Mesa's rasterizers on the processor (llvmpipe, softpipe, the old swrast, lavapipe under
    // zink), Google's SwiftShader and the fallback driver of Windows' GL-on-D3D12 layer.
    for (std::string_view software : {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                      "lavapipe", "swiftshader", "basic render driver"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

void start_render_probe(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display) || gdk_gl_turned_off() || early_renderer_name().valid())
        return;
    try {
        early_renderer_name() =
            std::async(std::launch::async, x11_renderer_name, gdk_display_get_name(display));
    } catch (const std::system_error&) {
        // Without a thread for it, GDK is asked when the answer is needed.
    }
}

std::optional<std::string> display_renderer_name(GdkDisplay* display) {
    if (early_renderer_name().valid())
        if (auto early = early_renderer_name().get()) return early;
    return gl_renderer_name(display);
}

void apply_render_policy(WebKitSettings* settings) {
    // Where GL is drawn by the processor, WebKit's GPU paths only add work: the 2D canvas is
    // drawn through the GL emulation, and compositing sends every frame of the page through it
    // again. Measured in korvena's window on llvmpipe (bench/host/window_bench.cpp), both off
    // gave the first second of a stroke 3.5 times the frames at 800 x 600 (8 times with glow),
    // and at 1920 x 1080 @2 undo fell from 1.1 s to 39 ms and the end of a stroke from 1.4 s
    // to 0.13 s; the web process has also been seen crashing inside the software driver with
    // them on. Compositing is what matters; the canvas switch goes with it so that no canvas
    // path is left on the emulation. GTK's own renderer made no difference worth a change.
    // Real GPUs keep WebKit's defaults.
    static const bool software =
        is_software_renderer(display_renderer_name(gdk_display_get_default()));
    if (!software) return;
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
}

}  // namespace korvena::gtk
