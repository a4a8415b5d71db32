#pragma once
// The command bridge's host side: checks the invoke key, the page's origin and the window's
// permissions, then hands each call to its service or to the program's command handler.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "invoke_key.hpp"
#include "permissions.hpp"
#include "plugin.hpp"
#include "rate_limit.hpp"
#include "result.hpp"

namespace korvena {

// A call as the page-side scripts send it: the command and its arguments with the key.
struct IncomingCall {
    CommandCall call;
    std::string invoke_key;
};

// The most levels of arrays and objects that a call's arguments may hold (the arguments
// object itself is the first), so that no later step over them (copies, the text of an
// event's payload) recurses deeper on the main thread's stack.
inline constexpr int kMaxArgumentDepth = 128;

// The longest post the bridge reads, in UTF-16 code units, as the page counts the text it posts
// and as both web views hand it over (each unit is at most three bytes once read as UTF-8).
// The largest post the program's own pages are to make is a window's copy of its drawing for
// a reload: a PNG of a canvas of up to 3840 x 2160 pixels as a data URL, some 44 million
// characters for a picture that does not compress at all (33 MB of PNG in base64). This admits
// it with room to spare; anything longer is answered with why, unread, so no post makes the
// host hold more than this of its own.
inline constexpr std::size_t kMaxPostLength = std::size_t(64) << 20;

// The key a post presents, read from its fixed head alone: the page-side scripts always begin
// a post with `{"key":"<key>",`, so the key can be compared before anything else of a post of
// any size is read. Empty when the post has no such head.
std::string_view presented_key(std::string_view post);

// How much of a post's beginning `presented_key` reads: the head and a key of this run's
// length with the quote and comma after it. A backend converts no more of a post than this
// until `Bridge::admit` lets it through.
inline constexpr std::size_t kPostHeadLength =
    std::string_view(R"({"key":")").size() + kInvokeKeyLength + std::string_view(R"(",)").size();

// Reads what the page-side scripts post: the text of one JSON object with the key at its head,
// "cmd" and either "args" (the arguments, any JSON value) or "bytes" (the call carried raw
// bytes). The whole post is parsed once, however large its arguments. Posts that are not of
// this form, or whose arguments are nested deeper than kMaxArgumentDepth, fail with why.
Result<IncomingCall> decode_incoming_call(std::string_view post);

// The text a reply travels back to the page in: {"ok": value} or {"error": text}, which the
// page-side scripts turn into a resolved or rejected promise. Texts from the file system need
// not be UTF-8; the page gets replacement characters for what is not.
std::string reply_envelope(Reply answer);

// A service identifier split at "|": the group between "plugin:" and the first "|", the
// command after it up to a further "|" or the end.
struct ServiceCommand {
    std::string_view group;
    std::string_view command;
};
ServiceCommand split_service_identifier(std::string_view identifier);

class Bridge {
public:
    // The key, permissions and handler are borrowed and must outlive the bridge.
    Bridge(std::string app_origin, const InvokeKey& key, const Permissions& permissions,
           const CommandHandler& handler)
        : app_origin_(std::move(app_origin)),
          key_(key),
          permissions_(permissions),
          handler_(handler) {}
    // Reports the drops held back since the last report, which no later drop will now report.
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Services are looked up by name in the order they were added; the first one wins.
    void add_service(Plugin& service) { services_.push_back(&service); }

    // Answers through `respond`, unless the key is wrong: then the call is dropped, nothing
    // is ever answered and false is returned.
    bool dispatch(const IncomingCall& incoming, const Caller& caller, const Respond& respond);
    // Whether a post is read at all, from its head (its first kPostHeadLength characters as
    // UTF-8, or all of a shorter post) and its length in UTF-16 code units. One without this
    // run's key is dropped as above; one longer than kMaxPostLength is answered with why. A
    // backend converts a post in full only once it is admitted, for `read`: a frame without
    // the key may post hundreds of megabytes, none of which is copied.
    bool admit(std::string_view head, std::size_t length, const Respond& respond);
    // The call in an admitted post, as the page-side scripts send it, for `dispatch`; a post
    // that does not decode is answered with why, and nothing is left to do.
    std::optional<IncomingCall> read(std::string_view post, const Respond& respond);

    const std::string& app_origin() const { return app_origin_; }

private:
    bool drop_for_wrong_key();
    void dispatch_service(const CommandCall& call, const Caller& caller, const Respond& respond);

    std::string app_origin_;
    const InvokeKey& key_;
    const Permissions& permissions_;
    const CommandHandler& handler_;
    std::vector<Plugin*> services_;
    // A frame may post without end; its drops are reported a few times a second at most.
    RateLimit drop_reports_{5, std::chrono::seconds(1)};
};

}  // namespace korvena
