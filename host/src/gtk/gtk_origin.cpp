#include "gtk_origin.hpp"

#include <glib.h>

#include <memory>

namespace korvena::gtk {
namespace {

struct UriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}  // namespace

std::string origin_of(const char* uri) {
    std::unique_ptr<GUri, UriUnref> parsed(uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr)
                                               : nullptr);
    if (!parsed || !g_uri_get_host(parsed.get()) || !*g_uri_get_host(parsed.get())) return "null";
    std::string origin =
        std::string(g_uri_get_scheme(parsed.get())) + "://" + g_uri_get_host(parsed.get());
    if (g_uri_get_port(parsed.get()) != -1)
        origin += ":" + std::to_string(g_uri_get_port(parsed.get()));
    return origin;
}

}  // namespace korvena::gtk
