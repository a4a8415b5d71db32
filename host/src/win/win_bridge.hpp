#pragma once
// The command bridge's channel on the web-view runtime: the shell's global scripts in every
// document of the application origin, the key-bearing one given the web view's message channel
// (win_channel.js), and each page's posts carried to the bridge with the reply posted back.
// Messages on the channel go one way each: a post carries a number of its own, which its reply
// brings back before a space.

#include <functional>
#include <string>
#include <string_view>

#include "bridge.hpp"
#include "context.hpp"
#include "event_delivery.hpp"
#include "win_webview2.hpp"

namespace korvena::win {

// The longest number the page's script gives a call: two 32-bit numbers in hex.
inline constexpr size_t kLongestCallNumber = 16;

// A global script as the runtime runs it.
std::wstring document_script(const GlobalScript& script, const InvokeKey& key);

// Posts `text` on `view`'s channel if the view shows a document of `origin`: by the time an
// answer is ready the web view may show another page, which must not read it.
void post_to_origin(wv2::ICoreWebView2* view, std::string_view origin, const std::string& text);

// The post that has the page run its listeners' callbacks with the event: "event", the event's
// name, its listeners and its payload, each after a space. "event" is no call's number, so the
// page's script tells the two kinds apart; neither the name nor the listeners hold a space.
std::string event_post(const EventDelivery& delivery);

// Where a call's reply goes: to a document of `origin` in the web view that carried the post,
// as long as that web view lives.
using ReplyPost = std::function<void(const std::string& origin, const std::string& text)>;

// Hands the call in one post of a page of window `window_label` to `bridge`, and its reply to
// `post`.
void receive_post(wv2::ICoreWebView2WebMessageReceivedEventArgs* args, Bridge& bridge,
                  const std::string& window_label, ReplyPost post);

}  // namespace korvena::win
