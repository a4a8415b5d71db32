#include <gtest/gtest.h>

#include <optional>

#include "bridge.hpp"
#include "greet.hpp"

using namespace korvena;

namespace {

constexpr const char* kOrigin = "korvena://localhost";

// A window service that knows one command, enough to see calls reach their group.
class TitleService : public Plugin {
public:
    std::string_view name() const override { return "window"; }
    bool handle(std::string_view command, const CommandCall&, const Caller& caller,
                const Respond& respond) override {
        if (command != "title") return false;
        respond(Json("title of " + caller.window_label));
        return true;
    }
};

struct Host {
    InvokeKey key = InvokeKey::generate();
    Permissions permissions = granted_permissions();
    CommandHandler handler = handle_program_command;
    TitleService window;
    Bridge bridge{kOrigin, key, permissions, handler};

    Host() { bridge.add_service(window); }

    // What the page would see: the value as JSON text, "error: " and the text, or nothing.
    std::optional<std::string> call(const std::string& command, Json args,
                                    Caller caller = {"main", kOrigin}) {
        std::optional<std::string> seen;
        bridge.dispatch({{command, std::move(args)}, key.text()}, caller, [&](Reply reply) {
            seen = reply ? reply.value().dump() : "error: " + reply.error().message;
        });
        return seen;
    }
};

}  // namespace

TEST(Bridge, RoutesEachIdentifierToItsAnswer) {
    Host host;
    struct Case {
        const char* command;
        const char* answer;
    };
    const Case cases[] = {
        {"greet", R"("Hello, World! This greeting came from korvena's native host!")"},
        {"Greet", "error: Command Greet not found"},
        {"unknown", "error: Command unknown not found"},
        {"", "error: Command  not found"},
        {"plugin:window|title", R"("title of main")"},
        {"plugin:window|is_visible", "error: Command is_visible not found"},
        {"plugin:window|set_title", "error: Command plugin:window|set_title not allowed by ACL"},
        {"plugin:window|close", "error: Command plugin:window|close not allowed by ACL"},
        {"plugin:opener|open_path", "error: Command plugin:opener|open_path not allowed by ACL"},
        {"plugin:window|title|more", "error: Command plugin:window|title|more not allowed by ACL"},
        {"plugin:window", "error: Command plugin:window not allowed by ACL"},
        {"plugin:", "error: Command plugin: not allowed by ACL"},
        {"plugin:nothing|here", "error: Command plugin:nothing|here not allowed by ACL"},
        {"plugin:image|new", "error: plugin image not found"},
        {"plugin:opener|open_url", "error: plugin opener not found"},
    };
    for (const Case& c : cases) EXPECT_EQ(host.call(c.command, {{"name", "World"}}), c.answer) << c.command;
}

TEST(Bridge, PagesOfAnotherOriginGetNoCommand) {
    Host host;
    for (const char* origin : {"https://example.com", "http://korvena.localhost", "korvena://localhost.evil",
                               "null", ""})
        for (const char* command : {"greet", "plugin:window|title", "plugin:window|set_title"})
            EXPECT_EQ(host.call(command, {{"name", "x"}}, {"main", origin}),
                      "error: Command " + std::string(command) + " not allowed by ACL")
                << origin << " " << command;
}

TEST(Bridge, ServiceCommandsAreGrantedPerWindow) {
    Host host;
    EXPECT_EQ(host.call("plugin:window|title", {}, {"second", kOrigin}),
              "error: Command plugin:window|title not allowed by ACL");
    // The program's own commands need no grant.
    EXPECT_EQ(host.call("greet", {{"name", "x"}}, {"second", kOrigin}),
              R"("Hello, x! This greeting came from korvena's native host!")");
}

TEST(Bridge, DropsACallWithAWrongKeyAndNamesNeitherKey) {
    Host host;
    std::string right = host.key.text();
    std::string near = right;
    near[0] = near[0] == 'x' ? 'y' : 'x';
    for (const std::string& presented : {std::string(), near, right + "x", InvokeKey::generate().text()}) {
        bool answered = false;
        testing::internal::CaptureStderr();
        bool taken = host.bridge.dispatch({{"greet", {{"name", "x"}}}, presented}, {"main", kOrigin},
                                          [&](Reply) { answered = true; });
        std::string diagnostic = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(taken);
        EXPECT_FALSE(answered);
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        EXPECT_EQ(diagnostic.find(right), std::string::npos);
        if (!presented.empty()) EXPECT_EQ(diagnostic.find(presented), std::string::npos);
    }
}

TEST(Bridge, SplitsServiceIdentifiersAtTheBars) {
    struct Case {
        const char* identifier;
        const char* group;
        const char* command;
    };
    const Case cases[] = {
        {"plugin:window|title", "window", "title"},
        {"plugin:window|title|extra", "window", "title"},
        {"plugin:window||title", "window", ""},
        {"plugin:window", "window", ""},
        {"plugin:|title", "", "title"},
        {"plugin:", "", ""},
    };
    for (const Case& c : cases) {
        ServiceCommand split = split_service_identifier(c.identifier);
        EXPECT_EQ(split.group, c.group) << c.identifier;
        EXPECT_EQ(split.command, c.command) << c.identifier;
    }
}

TEST(Bridge, DecodesWhatThePageSidePosts) {
    auto call = decode_incoming_call(R"({"cmd":"greet","key":"k","args":{"name":"World"}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->call.command, "greet");
    EXPECT_EQ(call->invoke_key, "k");
    EXPECT_EQ(call->call.args, Json({{"name", "World"}}));
    EXPECT_FALSE(call->call.bytes_payload);

    // Arguments of any JSON type reach the command, which judges them.
    for (const char* args : {"null", "[1,2]", R"("{\"name\":\"World\"}")", "5"}) {
        auto other = decode_incoming_call(R"({"cmd":"greet","key":"k","args":)" + std::string(args) + "}");
        ASSERT_TRUE(other) << args;
        EXPECT_EQ(other->call.args, Json::parse(args));
    }

    auto bytes = decode_incoming_call(R"({"cmd":"greet","key":"k","bytes":true})");
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->call.bytes_payload);

    auto omitted = decode_incoming_call(R"({"cmd":"greet","key":"k"})");
    ASSERT_TRUE(omitted);
    EXPECT_EQ(omitted->call.args, Json::object());

    for (const char* bad : {"", "null", "[]", "\"greet\"", "{", R"({"cmd":"greet"})", R"({"key":"k"})",
                            R"({"cmd":5,"key":"k"})", R"({"cmd":"greet","key":null})",
                            R"({"cmd":"greet","key":"k","args":{not json}})",
                            R"({"cmd":"greet","key":"k","args":{"name":"\ud800"}})",
                            R"({"cmd":"greet","key":"k","bytes":"yes"})"})
        EXPECT_FALSE(decode_incoming_call(bad)) << bad;
}

TEST(Bridge, SurvivesHugeAndDeeplyNestedArguments) {
    Host host;
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    auto nested = decode_incoming_call(R"({"cmd":"greet","key":"k","args":)" + deep + "}");
    ASSERT_TRUE(nested);
    EXPECT_EQ(host.call("greet", std::move(nested->call.args)),
              "error: invalid args `name` for command `greet`: command greet missing required key name");

    Json deep_name = Json::object();
    deep_name["name"] = Json::parse(deep);
    EXPECT_EQ(host.call("greet", std::move(deep_name)),
              "error: invalid args `name` for command `greet`: invalid type: sequence, expected a borrowed string");

    std::string long_name(8 << 20, 'n');
    EXPECT_EQ(host.call("greet", {{"name", long_name}}),
              "\"Hello, " + long_name + "! This greeting came from korvena's native host!\"");
}
