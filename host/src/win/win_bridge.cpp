#include "win_bridge.hpp"

#include <optional>

#include "document_script.hpp"
#include "origin.hpp"
#include "pending_reply.hpp"
#include "win_com.hpp"
#include "win_scheme.hpp"
#include "winos_text.hpp"

namespace korvena {
// Compiled in from win_channel.js.
std::string_view win_channel_script();
}  // namespace korvena

namespace korvena::win {

using namespace wv2;

std::wstring document_script(const GlobalScript& script, const InvokeKey& key) {
    return widen(korvena::document_script(script, key, kAppOrigin, win_channel_script()));
}

void post_to_origin(ICoreWebView2* view, std::string_view origin, const std::string& text) {
    LPWSTR source = nullptr;
    if (FAILED(view->get_Source(&source))) return;
    if (origin_of(narrow(take_co_text(source))) != origin) return;
    view->PostWebMessageAsString(widen(text).c_str());
}

std::string event_post(const EventDelivery& delivery) {
    return "event " + delivery.event + " " + delivery.listeners_text() + " " + *delivery.payload;
}

void receive_post(ICoreWebView2WebMessageReceivedEventArgs* args, Bridge& bridge,
                  const std::string& window_label, ReplyPost post) {
    LPWSTR source = nullptr;
    if (FAILED(args->get_Source(&source))) return;
    std::string origin = origin_of(narrow(take_co_text(source)));
    // A post of anything but text carries no call. Held as the runtime gave it: a frame may
    // post hundreds of megabytes, of which nothing is copied before the bridge admits it.
    LPWSTR taken = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&taken))) return;
    CoText message(taken);
    std::wstring_view text = message ? message.get() : L"";
    // The call's number goes back with the reply, so one longer than the page's script makes
    // carries no call.
    size_t space = text.substr(0, kLongestCallNumber + 1).find(L' ');
    if (space == std::wstring_view::npos) return;
    std::wstring_view call = text.substr(space + 1);
    // A call that ends without an answer gets its number alone, on which the page forgets it.
    // Only a document of the origin that made the call is posted to.
    Respond respond =
        PendingReply::respond_once([post = std::move(post), id = narrow(text.substr(0, space)),
                                    origin](std::optional<std::string> envelope) {
            post(origin, envelope ? id + " " + *envelope : id);
        });
    if (!bridge.admit(narrow(call.substr(0, kPostHeadLength)), call.size(), respond)) return;
    std::string utf8 = narrow(call);
    // Both copies of a huge post are not held while the call runs.
    message.reset();
    auto incoming = bridge.read(utf8, respond);
    utf8.clear();
    utf8.shrink_to_fit();
    if (incoming) bridge.dispatch(*incoming, {window_label, origin}, respond);
}

}  // namespace korvena::win
