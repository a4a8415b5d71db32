// The yardstick for the host's cost: a plain GTK window with one web view that shows the same
// page files, read into memory before the loop starts and served uncompressed through a scheme
// handler, with none of korvena's start-up (context thread, compressed table, bridge scripts,
// the question to the GL driver). With --hw never it renders as korvena does where GL is
// drawn by the processor (render_choice says which); otherwise with WebKit's defaults.
//
//   bare_window PAGE_DIR [--hw never|default]

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> files;
bool acceleration = true;

const char* content_type(const std::string& path) {
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".svg")) return "image/svg+xml";
    return "text/html";
}

void request_cb(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    auto found = files.find(path);
    if (found == files.end()) found = files.find("/index.html");
    GInputStream* stream = g_memory_input_stream_new_from_data(
        found->second.data(), gssize(found->second.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, gint64(found->second.size()),
                                     content_type(path));
    g_object_unref(stream);
}

void activate_cb(GtkApplication* application, gpointer) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bare", request_cb, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "bare");
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window), "korvena");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = webkit_web_view_new();
    if (!acceleration) {
        WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
    }
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[2]) == "--hw") acceleration = std::string(argv[3]) != "never";
    else if (argc != 2) return 2;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files["/" + fs::relative(entry.path(), argv[1]).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    GtkApplication* application =
        gtk_application_new("org.tessnoriel.korvena.bare", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate_cb), nullptr);
    int status = g_application_run(G_APPLICATION(application), 0, nullptr);
    g_object_unref(application);
    return status;
}
