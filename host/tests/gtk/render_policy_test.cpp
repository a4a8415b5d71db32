// The web view's rendering follows the machine's GL driver: which renderer names draw on the
// processor, and the real window's settings on this machine's driver.

#include <gtest/gtest.h>

#include <thread>

#include "gtk_render_policy.hpp"
#include "shell_harness.hpp"

using namespace shell_harness;
using korvena::gtk::gl_renderer_name;
using korvena::gtk::is_software_renderer;
using korvena::gtk::x11_renderer_name;

namespace {

TEST(RenderPolicy, KnowsSoftwareRenderersByName) {
    struct Case {
        std::optional<std::string> renderer;
        bool software;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"D3D12 (NVIDIA GeForce RTX 3070)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer.value_or("no GL");
}

// The question asked early on a thread of its own gets GDK's answer.
TEST(RenderPolicy, TheX11DriverAnswersAsGdkDoes) {
    GdkDisplay* display = gdk_display_get_default();
    std::optional<std::string> gdk = gl_renderer_name(display);
    // As in the sanitizer suite, which keeps GL out of the process.
    if (!gdk) GTEST_SKIP() << "GDK has no GL here";
    std::optional<std::string> asked;
    std::thread([&] { asked = x11_renderer_name(gdk_display_get_name(display)); }).join();
    EXPECT_EQ(asked, gdk);
}

TEST(RenderPolicy, TheWindowFollowsThisMachinesDriver) {
    std::optional<std::string> renderer = gl_renderer_name(gdk_display_get_default());
    bool software = is_software_renderer(renderer);
    WebKitSettings* settings = webkit_web_view_get_settings(main_view());
    EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings),
              software ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                       : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS)
        << renderer.value_or("no GL");
    EXPECT_EQ(bool(webkit_settings_get_enable_2d_canvas_acceleration(settings)), !software)
        << renderer.value_or("no GL");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return run_tests_in_shell();
}
