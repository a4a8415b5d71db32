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

Result<IncomingCall> decode_incoming_call(std::string_view message) {
    Json post = Json::parse(message, nullptr, false);
    if (!post.is_object() || !post.contains("cmd") || !post["cmd"].is_string() ||
        !post.contains("key") || !post["key"].is_string())
        return Error{"the post is not a command call"};

    IncomingCall incoming{{post["cmd"].get<std::string>()}, post["key"].get<std::string>()};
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
    if (!key_.matches(incoming.invoke_key)) {
        write_line("a command call was dropped: it did not present this run's invoke key");
        return false;
    }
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

void Bridge::dispatch_service(const CommandCall& call, const Caller& caller, const Respond& respond) {
    if (!permissions_.allows(caller.window_label, call.command)) return respond(not_allowed(call.command));
    auto [group, command] = split_service_identifier(call.command);
    auto service = std::find_if(services_.begin(), services_.end(),
                                [&](const Plugin* s) { return s->name() == group; });
    if (service == services_.end()) return respond(Error{"plugin " + std::string(group) + " not found"});
    if (!(*service)->handle(command, call, caller, respond))
        respond(Error{"Command " + std::string(command) + " not found"});
}

}  // namespace korvena
