#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "bridge.hpp"
#include "greet.hpp"
#include "rate_limit.hpp"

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
    for (const Case& c : cases)
        EXPECT_EQ(host.call(c.command, {{"name", "World"}}), c.answer) << c.command;
}

TEST(Bridge, PagesOfAnotherOriginGetNoCommand) {
    Host host;
    for (const char* origin : {"https://example.com", "http://korvena.localhost",
                               "korvena://localhost.evil", "null", ""})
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
    for (const std::string& presented :
         {std::string(), near, right + "x", InvokeKey::generate().text()}) {
        bool answered = false;
        testing::internal::CaptureStderr();
        bool taken = host.bridge.dispatch({{"greet", {{"name", "x"}}}, presented},
                                          {"main", kOrigin}, [&](Reply) { answered = true; });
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
    auto call = decode_incoming_call(R"({"key":"k","cmd":"greet","args":{"name":"World"}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->call.command, "greet");
    EXPECT_EQ(call->invoke_key, "k");
    EXPECT_EQ(call->call.args, Json({{"name", "World"}}));
    EXPECT_FALSE(call->call.bytes_payload);

    // Arguments of any JSON type reach the command, which judges them.
    for (const char* args : {"null", "[1,2]", R"("{\"name\":\"World\"}")", "5"}) {
        auto other =
            decode_incoming_call(R"({"key":"k","cmd":"greet","args":)" + std::string(args) + "}");
        ASSERT_TRUE(other) << args;
        EXPECT_EQ(other->call.args, Json::parse(args));
    }

    auto bytes = decode_incoming_call(R"({"key":"k","cmd":"greet","bytes":true})");
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->call.bytes_payload);

    auto omitted = decode_incoming_call(R"({"key":"k","cmd":"greet"})");
    ASSERT_TRUE(omitted);
    EXPECT_EQ(omitted->call.args, Json::object());

    for (const char* bad :
         {"", "null", "[]", "\"greet\"", "{", R"({"cmd":"greet"})", R"({"key":"k"})",
          R"({"key":"k","cmd":5})", R"({"key":null,"cmd":"greet"})", R"({"cmd":"greet","key":"k"})",
          R"({"key":"","cmd":"greet"})", R"({"key":"k","cmd":"greet","args":{not json}})",
          R"({"key":"k","cmd":"greet","args":{"name":"\ud800"}})",
          R"({"key":"k","cmd":"greet","bytes":"yes"})"})
        EXPECT_FALSE(decode_incoming_call(bad)) << bad;
}

TEST(Bridge, SurvivesHugeArguments) {
    Host host;
    std::string long_name(8 << 20, 'n');
    EXPECT_EQ(host.call("greet", {{"name", long_name}}),
              "\"Hello, " + long_name + "! This greeting came from korvena's native host!\"");
}

TEST(Bridge, RefusesArgumentsNestedTooDeepWhenDecoding) {
    // Arguments `levels` deep: the arguments object, then arrays inside it.
    auto post = [](int levels) {
        return R"({"key":"k","cmd":"greet","args":{"name":)" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}}";
    };
    auto deepest = decode_incoming_call(post(kMaxArgumentDepth));
    ASSERT_TRUE(deepest) << deepest.error().message;
    EXPECT_EQ(deepest->call.command, "greet");
    for (int levels : {kMaxArgumentDepth + 1, 200000}) {
        auto refused = decode_incoming_call(post(levels));
        ASSERT_FALSE(refused) << levels;
        EXPECT_EQ(refused.error().message,
                  "the arguments of greet are nested deeper than 128 levels");
    }
}

TEST(Bridge, ReadsTheKeyFromTheHeadOfAPostAlone) {
    struct Case {
        const char* post;
        const char* key;
    };
    const Case cases[] = {
        {R"({"key":"abc","cmd":"greet"})", "abc"},
        {R"({"key":"abc",this is not read)", "abc"},
        {R"({"key":"","cmd":"greet"})", ""},
        {R"({"cmd":"greet","key":"abc"})", ""},
        {R"({ "key":"abc","cmd":"greet"})", ""},
        {R"({"key":"abc"})", ""},
        {R"({"key":"abc)", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(presented_key(c.post), c.key) << c.post;
}

TEST(Bridge, ComparesTheKeyBeforeReadingTheRestOfAPost) {
    Host host;
    const std::string key = host.key.text();
    std::string deep = std::string(200000, '[') + std::string(200000, ']');
    struct Case {
        std::string post;
        std::string
            answer;  // what the page sees from read and dispatch, or the dropped call's line
    };
    const Case cases[] = {
        {R"({"key":")" + key + R"(","cmd":"greet","args":{"name":"World"}})",
         R"("Hello, World! This greeting came from korvena's native host!")"},
        {R"({"key":")" + key + R"(","cmd":"greet","args":)" + deep + "}",
         "error: the arguments of greet are nested deeper than 128 levels"},
        {R"({"key":")" + key + R"(","cmd":"greet","args":{not json}})",
         "error: the post is not a command call"},
        // Without the key nothing past the head is read: neither the nesting nor the syntax.
        {R"({"key":"0000000000wrong00000","cmd":"greet","args":)" + deep + "}", "dropped"},
        {R"({"key":"0000000000wrong00000",)" + std::string(1 << 20, '{'), "dropped"},
        {R"({"cmd":"greet","key":")" + key + R"(","args":{"name":"World"}})", "dropped"},
        {"[1,2,3]", "dropped"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> seen;
        Respond respond = [&](Reply reply) {
            seen = reply ? reply.value().dump() : "error: " + reply.error().message;
        };
        testing::internal::CaptureStderr();
        if (host.bridge.admit(std::string_view(c.post).substr(0, kPostHeadLength), c.post.size(),
                              respond))
            if (auto incoming = host.bridge.read(c.post, respond))
                host.bridge.dispatch(*incoming, {"main", kOrigin}, respond);
        std::string diagnostic = testing::internal::GetCapturedStderr();
        if (diagnostic.find("did not present this run's invoke key") != std::string::npos) {
            EXPECT_FALSE(seen);
            seen = "dropped";
        }
        EXPECT_EQ(seen, c.answer) << c.post.substr(0, 80);
    }
}

TEST(Bridge, AdmitsPostsWithTheKeyUpToTheLimit) {
    Host host;
    const std::string head = R"({"key":")" + host.key.text() + R"(",)";
    ASSERT_EQ(head.size(), kPostHeadLength);
    const std::string refused =
        " characters is longer than the " + std::to_string(kMaxPostLength) + " that the host reads";
    struct Case {
        std::string head;
        std::size_t length;
        std::string outcome;  // "admitted", "dropped" or what the page is answered
    };
    const Case cases[] = {
        {head, head.size(), "admitted"},
        {head, kMaxPostLength, "admitted"},
        {head, kMaxPostLength + 1,
         "the call was not read: its post of " + std::to_string(kMaxPostLength + 1) + refused},
        {head, std::size_t(1) << 40,
         "the call was not read: its post of " + std::to_string(std::size_t(1) << 40) + refused},
        // Without the key a post is dropped unanswered, however long it is.
        {R"({"key":"0000000000wrong00000",)", kMaxPostLength + 1, "dropped"},
        {head.substr(0, kPostHeadLength - 1), kMaxPostLength, "dropped"},
        {"", 0, "dropped"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> answer;
        testing::internal::CaptureStderr();
        bool admitted = host.bridge.admit(c.head, c.length,
                                          [&](Reply reply) { answer = reply.error().message; });
        std::string diagnostic = testing::internal::GetCapturedStderr();
        std::string outcome = admitted ? "admitted" : answer.value_or("dropped");
        EXPECT_EQ(outcome, c.outcome) << c.head << " " << c.length;
        EXPECT_EQ(outcome == "dropped", !diagnostic.empty()) << diagnostic;
        EXPECT_FALSE(admitted && answer);
    }
}

TEST(Bridge, ReportsDroppedCallsAFewTimesASecondAtMostAndCountsEveryOne) {
    constexpr int kDrops = 10000;
    testing::internal::CaptureStderr();
    {
        Host host;
        for (int i = 0; i < kDrops; ++i)
            host.bridge.admit(R"({"key":"0000000000wrong00000",)", 40, [](Reply) {});
    }
    std::string diagnostic = testing::internal::GetCapturedStderr();
    // Five a second: even a slow run of the loop above gives a handful of lines, not thousands.
    // Each stands for one drop and those it says were held back before it; the last count is
    // written when the bridge goes, with the loop that carried its calls.
    std::istringstream lines(diagnostic);
    int count = 0;
    std::uint64_t reported = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        if (line.ends_with("since the last report: they did not present this run's invoke key")) {
            reported += std::stoull(line);
        } else if (auto more = line.find(" ("); more != std::string::npos) {
            reported += 1 + std::stoull(line.substr(more + 2));
        } else {
            EXPECT_EQ(line, "a command call was dropped: it did not present this run's invoke key");
            reported += 1;
        }
    }
    EXPECT_GE(count, 2);
    EXPECT_LE(count, 50) << diagnostic.substr(0, 400);
    EXPECT_EQ(reported, std::uint64_t(kDrops)) << diagnostic;
}

TEST(RateLimit, TakesAFewInEachPeriodAndCountsTheRest) {
    using namespace std::chrono_literals;
    RateLimit limit(2, 1s);
    const RateLimit::Clock::time_point start{};
    struct Case {
        std::chrono::milliseconds at;
        std::optional<std::uint64_t> taken;  // with the number held back before it
    };
    const Case cases[] = {
        {0ms, 0},
        {1ms, 0},
        {2ms, std::nullopt},
        {999ms, std::nullopt},  // two in the first second
        {1000ms, 2},
        {1500ms, 0},
        {1600ms, std::nullopt},  // the next begins with its first event
        {5000ms, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(limit.take(start + c.at), c.taken) << c.at.count() << " ms";
}
