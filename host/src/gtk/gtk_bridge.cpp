#include "gtk_bridge.hpp"

#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "document_script.hpp"
#include "gtk_scheme.hpp"
#include "pending_reply.hpp"

namespace korvena::gtk {
namespace {

constexpr const char* kHandlerName = "korvena";
constexpr const char* kChannelKey = "korvena-bridge-channel";

struct Channel {
    Bridge& bridge;
    std::string window_label;
    std::function<void()> page_replaced;
    // The origin of the document the view has committed to; a page still loading has none.
    std::string page_origin = "null";
};

// A posted string's length in UTF-16 code units and its first `kPostHeadLength` of them, read
// in the script context that holds it, where neither copies the rest. Anything but a string
// has no head, and so presents no key.
struct PostHead {
    std::size_t length = 0;
    std::string head;
};

PostHead post_head(JSCValue* value) {
    if (!jsc_value_is_string(value)) return {};
    // Made once in each of WebKit's contexts for posts (no page has one), and kept there by
    // the context itself: compiled anew for every post, it would cost each small call dearly.
    constexpr const char* kMeasureName = "korvenaPostHead";
    JSCContext* context = jsc_value_get_context(value);
    auto measure = adopt(jsc_context_get_value(context, kMeasureName));
    if (!jsc_value_is_function(measure.get())) {
        measure = adopt(jsc_context_evaluate(
            context, "(post, head) => post.length + ':' + post.slice(0, head)", -1));
        jsc_context_set_value(context, kMeasureName, measure.get());
    }
    auto measured = adopt(jsc_value_function_call(measure.get(), JSC_TYPE_VALUE, value, G_TYPE_UINT,
                                                  guint(kPostHeadLength), G_TYPE_NONE));
    GCharPtr text(jsc_value_to_string(measured.get()));
    std::string_view both(text.get());
    PostHead post;
    auto [end, failed] = std::from_chars(both.data(), both.data() + both.size(), post.length);
    if (failed != std::errc() || end == both.data() + both.size() || *end != ':') return {};
    post.head = both.substr(end - both.data() + 1);
    return post;
}

gboolean script_message_cb(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer user_data) {
    auto* channel = static_cast<Channel*>(g_object_get_data(G_OBJECT(user_data), kChannelKey));
    // Released unanswered, WebKit's reply sends `undefined`, on which the page-side script
    // leaves its promise pending.
    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                   webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                        g_object_unref);
    Respond respond =
        PendingReply::respond_once([held, context](std::optional<std::string> envelope) {
            if (!envelope) return;
            auto answer = adopt(jsc_value_new_string(context.get(), envelope->c_str()));
            webkit_script_message_reply_return_value(held.get(), answer.get());
        });
    // The shell's script posts one JSON text, converted only once its head and length pass.
    PostHead post = post_head(value);
    if (!channel->bridge.admit(post.head, post.length, respond)) return TRUE;
    // Taken with its length, so the text is read exactly as the core's decoder is tested with it.
    GBytesPtr text(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
    auto incoming = channel->bridge.read(std::string_view(data ? data : "", size), respond);
    // Released before the call runs, so that a huge post is not held twice while it does.
    text.reset();
    if (incoming)
        channel->bridge.dispatch(*incoming, {channel->window_label, channel->page_origin}, respond);
    return TRUE;
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer user_data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* channel = static_cast<Channel*>(user_data);
    channel->page_origin = view_origin(view);
    channel->page_replaced();
}

}  // namespace

GObjectPtr<WebKitUserContentManager> page_content(const Context& context, const InvokeKey& key) {
    auto content = adopt(webkit_user_content_manager_new());
    // The key must reach no document of another origin, so every global script is limited to
    // the application origin: pages elsewhere get no API object at all.
    const std::string app_pages = std::string(kAppOrigin) + "/*";
    const char* const allow_list[] = {app_pages.c_str(), nullptr};
    // The allow-list ignores ports ("korvena://localhost:8080" matches it too), so each script
    // also checks the origin itself.
    for (const GlobalScript& script : context.global_scripts) {
        std::string source = document_script(script, key, kAppOrigin, gtk_channel_script());
        WebKitUserScript* user_script = webkit_user_script_new(
            source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        webkit_user_content_manager_add_script(content.get(), user_script);
        webkit_user_script_unref(user_script);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(),
                                                                           kHandlerName, nullptr);
    return content;
}

void connect_bridge(WebKitWebView* view, Bridge& bridge, std::string window_label,
                    std::function<void()> page_replaced) {
    auto* channel = new Channel{bridge, std::move(window_label), std::move(page_replaced)};
    g_object_set_data_full(G_OBJECT(view), kChannelKey, channel,
                           [](gpointer data) { delete static_cast<Channel*>(data); });
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed_cb), channel);
    const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    g_signal_connect_object(webkit_web_view_get_user_content_manager(view), signal.c_str(),
                            G_CALLBACK(script_message_cb), view, GConnectFlags(0));
}

void deliver_event(WebKitWebView* view, const EventDelivery& delivery) {
    // Checked in the page itself: by the time this runs the view may show another document.
    static constexpr const char* kBody =
        "if (location.origin === origin) window.__KORVENA_INTERNALS__.runEvent(event, "
        "JSON.parse(listeners), payload);";
    // The payload's text goes to WebKit where it is, kept alive as long as WebKit holds it.
    auto* held = new std::shared_ptr<const std::string>(delivery.payload);
    GBytesPtr payload(g_bytes_new_with_free_func(
        (*held)->c_str(), (*held)->size() + 1,
        [](gpointer data) { delete static_cast<std::shared_ptr<const std::string>*>(data); },
        held));
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "origin",
                          g_variant_new_string(std::string(kAppOrigin).c_str()));
    g_variant_builder_add(&arguments, "{sv}", "event",
                          g_variant_new_string(delivery.event.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "listeners",
                          g_variant_new_string(delivery.listeners_text().c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payload",
                          g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, payload.get(), TRUE));
    webkit_web_view_call_async_javascript_function(view, kBody, -1,
                                                   g_variant_builder_end(&arguments), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
}

}  // namespace korvena::gtk
