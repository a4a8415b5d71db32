// Any bytes as a post to the command bridge, read and dispatched the way the window's message
// handler does, with the program's command handler and the services that need no window. A
// post without the key is dropped without an answer; one with it that does not decode is
// answered with why; a page of another origin is refused; every other call is answered
// exactly once, and for `greet` with exactly the text its rules give.
//
// Posts begin {"key":"key", to stand for this run's invoke key, which no input can know.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_info.hpp"
#include "bridge.hpp"
#include "context.hpp"
#include "event_service.hpp"
#include "greet.hpp"
#include "path_service.hpp"
#include "require.hpp"

namespace {

using namespace korvena;
using fuzz::require;

constexpr std::string_view kOrigin = "korvena://localhost";
constexpr std::string_view kStandInKey = "key";

// The dropped call's diagnostic line would otherwise fill the fuzzer's own output.
class StderrSilenced {
public:
    StderrSilenced() : saved_(::dup(2)) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 2);
        ::close(null);
    }
    ~StderrSilenced() {
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_;
};

std::string greet_invalid(const std::string& reason) {
    return "error: invalid args `name` for command `greet`: " + reason;
}

// What the page sees from `greet`, by its rules (in the form of `Answers::last` below).
std::string expected_greeting(const CommandCall& call) {
    if (call.bytes_payload)
        return greet_invalid(
            "command greet expected a value for key name but the IPC call used a bytes payload");
    if (!call.args.is_object() || !call.args.contains("name"))
        return greet_invalid("command greet missing required key name");
    const Json& name = call.args["name"];
    if (name.is_string())
        return Json("Hello, " + name.get<std::string>() +
                    "! This greeting came from korvena's native host!")
            .dump();
    std::string found;
    if (name.is_null()) found = "null";
    else if (name.is_boolean()) found = name.get<bool>() ? "boolean `true`" : "boolean `false`";
    else if (name.is_number_unsigned())
        found = "integer `" + std::to_string(name.get<std::uint64_t>()) + "`";
    else if (name.is_number_integer())
        found = "integer `" + std::to_string(name.get<std::int64_t>()) + "`";
    else if (name.is_number_float()) found = "floating point `" + name.dump() + "`";
    else if (name.is_array()) found = "sequence";
    else found = "map";
    return greet_invalid("invalid type: " + found + ", expected a borrowed string");
}

// What the page sees: the value as JSON text or "error: " and the text; nothing if unanswered.
struct Answers {
    int count = 0;
    std::string last;
};

Respond recorder(Answers& answers) {
    return [&answers](Reply reply) {
        ++answers.count;
        // The window sends replies as JSON text, file-system texts replaced where not UTF-8.
        answers.last = reply ? reply.value().dump(-1, ' ', false, Json::error_handler_t::replace)
                             : "error: " + reply.error().message;
    };
}

Answers dispatch(Bridge& bridge, const IncomingCall& incoming, std::string_view origin) {
    Answers answers;
    bridge.dispatch(incoming, {"main", std::string(origin)}, recorder(answers));
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Context context = build_context();
    static const InvokeKey key = InvokeKey::generate();
    static const CommandHandler handler = handle_program_command;

    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Services keep listeners between calls; each input starts with none.
    PathService paths(
        [](std::string_view) -> std::optional<std::string> { return "/nonexistent/folder"; });
    EventService events([](const std::string&, const EventDelivery&) {});
    AppInfo app(context.identity);
    Bridge bridge(std::string(kOrigin), key, context.permissions, handler);
    for (Plugin* service :
         {static_cast<Plugin*>(&paths), static_cast<Plugin*>(&events), static_cast<Plugin*>(&app)})
        bridge.add_service(*service);

    Answers read_answers;
    if (presented_key(input) != kStandInKey) {
        StderrSilenced quiet;
        bool admitted =
            bridge.admit(input.substr(0, kPostHeadLength), input.size(), recorder(read_answers));
        require(!admitted && read_answers.count == 0,
                "a post without the key is neither read nor answered", input);
        return 0;
    }
    // The same post with this run's key in place of the stand-in.
    constexpr std::string_view kHead = R"({"key":")";
    const std::string post = std::string(kHead) + key.text() +
                             std::string(input.substr(kHead.size() + kStandInKey.size()));
    require(bridge.admit(std::string_view(post).substr(0, kPostHeadLength), post.size(),
                         recorder(read_answers)),
            "a post with the key is admitted", input);
    auto read = bridge.read(post, recorder(read_answers));
    auto decoded = decode_incoming_call(post);
    if (!decoded) {
        require(!read && read_answers.count == 1 &&
                    read_answers.last == "error: " + decoded.error().message,
                "a post with the key that does not decode is answered with why", input);
        return 0;
    }
    require(read && read_answers.count == 0, "a post with the key is read and left to dispatch",
            input);
    IncomingCall incoming = std::move(read).value();

    const std::string& command = incoming.call.command;
    Answers foreign = dispatch(bridge, incoming, "https://example.com");
    require(
        foreign.count == 1 && foreign.last == "error: Command " + command + " not allowed by ACL",
        "another origin is refused every command", input);

    Answers answers = dispatch(bridge, incoming, kOrigin);
    require(answers.count == 1, "one answer for every call with the key", input);
    if (command == "greet") {
        require(answers.last == expected_greeting(incoming.call),
                "greet answers with the text of its rules", input);
    } else if (command.starts_with("plugin:") && !context.permissions.allows("main", command)) {
        require(answers.last == "error: Command " + command + " not allowed by ACL",
                "the grant is checked", input);
    } else if (!command.starts_with("plugin:")) {
        require(answers.last == "error: Command " + command + " not found",
                "unknown commands are not found", input);
    }
    return 0;
}
