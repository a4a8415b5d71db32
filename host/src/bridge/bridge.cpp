#include "bridge.hpp"

#include <algorithm>

#include "fatal.hpp"

namespace korvena {
namespace {

constexpr std::string_view kServicePrefix = "plugin:";

Error not_allowed(const std::string& identifier) {
    return Error{"Command " + identifier + " not allowed by ACL"};
}

}  // namespace

std::string_view presented_key(std::string_view post) {
    constexpr std::string_view kHead = R"({"key":")";
    if (!post.starts_with(kHead)) return {};
    post.remove_prefix(kHead.size());
    // The key's alphabet has no quote or backslash, so its text ends at the first quote.
    size_t end = post.find('"');
    if (end == std::string_view::npos || end + 1 >= post.size() || post[end + 1] != ',') return {};
    return post.substr(0, end);
}

Result<IncomingCall> decode_incoming_call(std::string_view message) {
    std::string_view key = presented_key(message);
    if (key.empty()) return Error{"the post is not a command call"};
    // The post object is level 0 here, its arguments level 1.
    bool too_deep = false;
    // A level too deep is left out of what is built, and so is everything inside it.
    auto limit_depth = [&too_deep](int depth, Json::parse_event_t event, Json&) {
        bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (!opens || depth <= kMaxArgumentDepth) return true;
        too_deep = true;
        return false;
    };
    Json post = Json::parse(message, limit_depth, false);
    if (!post.is_object() || !post.contains("cmd") || !post["cmd"].is_string())
        return Error{"the post is not a command call"};
    if (too_deep)
        return Error{"the arguments of " + post["cmd"].get<std::string>() +
                     " are nested deeper than " + std::to_string(kMaxArgumentDepth) + " levels"};

    IncomingCall incoming{{post["cmd"].get<std::string>()}, std::string(key)};
    if (post.contains("bytes")) {
        if (post["bytes"] != true) return Error{"the call's bytes marker is not true"};
        incoming.call.bytes_payload = true;
        incoming.call.args = nullptr;
    } else if (auto args = post.find("args"); args != post.end()) {
        // Moved, not copied: the arguments may be most of a post of many megabytes.
        incoming.call.args = std::move(*args);
    }
    return incoming;
}

ServiceCommand split_service_identifier(std::string_view identifier) {
    std::string_view rest = identifier.substr(kServicePrefix.size());
    size_t bar = rest.find('|');
    if (bar == std::string_view::npos) return {rest, {}};
    std::string_view command = rest.substr(bar + 1);
    return {rest.substr(0, bar), command.substr(0, command.find('|'))};
}

bool Bridge::dispatch(const IncomingCall& incoming, const Caller& caller, const Respond& respond) {
    if (!key_.matches(incoming.invoke_key)) return drop_for_wrong_key();
    const CommandCall& call = incoming.call;
    // A page of another origin has no business with the host at all, whether it asks for a
    // service or for one of the program's own commands.
    if (caller.page_origin != app_origin_) {
        respond(not_allowed(call.command));
    } else if (call.command.starts_with(kServicePrefix)) {
        dispatch_service(call, caller, respond);
    } else if (!handler_(call, respond)) {
        respond(Error{"Command " + call.command + " not found"});
    }
    return true;
}

bool Bridge::admit(std::string_view head, std::size_t length, const Respond& respond) {
    if (!key_.matches(presented_key(head))) return drop_for_wrong_key();
    if (length <= kMaxPostLength) return true;
    respond(Error{"the call was not read: its post of " + std::to_string(length) +
                  " characters is longer than the " + std::to_string(kMaxPostLength) +
                  " that the host reads"});
    return false;
}

std::optional<IncomingCall> Bridge::read(std::string_view post, const Respond& respond) {
    auto incoming = decode_incoming_call(post);
    if (!incoming) {
        respond(incoming.error());
        return std::nullopt;
    }
    return std::move(incoming).value();
}

Bridge::~Bridge() {
    if (std::uint64_t held_back = drop_reports_.take_held_back())
        write_line(std::to_string(held_back) +
                   " more command calls were dropped since the last report: they did not present "
                   "this run's invoke key");
}

bool Bridge::drop_for_wrong_key() {
    if (auto held_back = drop_reports_.take(std::chrono::steady_clock::now())) {
        std::string line = "a command call was dropped: it did not present this run's invoke key";
        if (*held_back > 0)
            line += " (" + std::to_string(*held_back) + " more since the last report)";
        write_line(line);
    }
    return false;
}

void Bridge::dispatch_service(const CommandCall& call, const Caller& caller,
                              const Respond& respond) {
    if (!permissions_.allows(caller.window_label, call.command))
        return respond(not_allowed(call.command));
    auto [group, command] = split_service_identifier(call.command);
    auto service = std::find_if(services_.begin(), services_.end(),
                                [&](const Plugin* s) { return s->name() == group; });
    if (service == services_.end())
        return respond(Error{"plugin " + std::string(group) + " not found"});
    if (!(*service)->handle(command, call, caller, respond))
        respond(Error{"Command " + std::string(command) + " not found"});
}

std::string reply_envelope(Reply answer) {
    // The value is moved into the envelope, not copied: a greeting may be many megabytes.
    Json envelope = Json::object();
    if (answer) envelope["ok"] = std::move(answer).value();
    else envelope["error"] = answer.error().message;
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace korvena
