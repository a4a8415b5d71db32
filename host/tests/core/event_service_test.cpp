#include <gtest/gtest.h>

#include "event_service.hpp"
#include "plugin_call.hpp"

using namespace korvena;

namespace {

struct Delivery {
    std::string webview;
    EventDelivery event;
};

struct EventHost {
    std::vector<Delivery> delivered;
    EventService events{[this](const std::string& webview, const EventDelivery& event) {
        delivered.push_back({webview, event});
    }};

    std::string call(std::string_view command, Json args, std::string window = "main") {
        return call_plugin(events, command, std::move(args), std::move(window));
    }
};

}  // namespace

TEST(EventService, DeliversToListenersOfTheEventUntilTheyGo) {
    EventHost host;
    EXPECT_EQ(host.call("listen", {{"event", "drawn"}, {"handler", 11}}), "1");
    EXPECT_EQ(host.call("listen", {{"event", "drawn"}, {"handler", 12}}, "second"), "2");
    EXPECT_EQ(host.call("listen", {{"event", "other"}, {"handler", 13}}), "3");
    EXPECT_EQ(host.call("listen", {{"event", "drawn"}, {"handler", 14}}), "4");

    // One delivery for each web view, its listeners in the order they started listening.
    EXPECT_EQ(host.call("emit", {{"event", "drawn"}, {"payload", {{"strokes", 3}}}}), "null");
    ASSERT_EQ(host.delivered.size(), 2u);
    EXPECT_EQ(host.delivered[0].webview, "main");
    EXPECT_EQ(host.delivered[0].event.event, "drawn");
    EXPECT_EQ(host.delivered[0].event.listeners_text(), "[[11,1],[14,4]]");
    EXPECT_EQ(*host.delivered[0].event.payload, R"({"strokes":3})");
    EXPECT_EQ(host.delivered[1].webview, "second");
    EXPECT_EQ(host.delivered[1].event.listeners_text(), "[[12,2]]");
    // Written once for all of them.
    EXPECT_EQ(host.delivered[0].event.payload, host.delivered[1].event.payload);

    host.delivered.clear();
    EXPECT_EQ(host.call("emit_to", {{"target", "second"}, {"event", "drawn"}}), "null");
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].event.listeners_text(), "[[12,2]]");
    EXPECT_EQ(*host.delivered[0].event.payload, "null");

    // A page removes only its own listeners.
    host.delivered.clear();
    EXPECT_EQ(host.call("unlisten", {{"event", "drawn"}, {"eventId", 1}}, "second"), "null");
    EXPECT_EQ(host.call("unlisten", {{"event", "drawn"}, {"eventId", 2}}, "second"), "null");
    EXPECT_EQ(host.call("emit", {{"event", "drawn"}}), "null");
    ASSERT_EQ(host.delivered.size(), 1u);
    EXPECT_EQ(host.delivered[0].event.listeners_text(), "[[11,1],[14,4]]");

    host.delivered.clear();
    host.events.forget_page("main");
    EXPECT_EQ(host.call("emit", {{"event", "drawn"}}), "null");
    EXPECT_EQ(host.call("emit", {{"event", "other"}}), "null");
    EXPECT_TRUE(host.delivered.empty());
}

TEST(EventService, RefusesBadNamesAndArguments) {
    EventHost host;
    const std::string bad_name =
        "error: invalid event name `a b`: only letters, digits, -, /, : and _ are allowed";
    struct Case {
        const char* command;
        Json args;
        std::string answer;
    };
    const Case cases[] = {
        {"listen", {{"event", "a b"}, {"handler", 1}}, bad_name},
        {"emit", {{"event", "a b"}}, bad_name},
        {"listen",
         {{"event", ""}, {"handler", 1}},
         "error: invalid event name ``: only letters, digits, -, /, : and _ are allowed"},
        {"listen",
         {{"event", "ok-name/x:y_z"}, {"handler", -1}},
         "error: invalid args `handler` for command `listen`: invalid type: integer `-1`, expected "
         "a whole number"},
        {"listen",
         {{"event", "x"}},
         "error: invalid args `handler` for command `listen`: command listen missing required key "
         "handler"},
        {"emit_to",
         {{"event", "x"}},
         "error: invalid args `target` for command `emit_to`: command emit_to missing required key "
         "target"},
        {"unlisten",
         {{"event", "x"}, {"eventId", "1"}},
         "error: invalid args `eventId` for command `unlisten`: invalid type: string \"1\", "
         "expected a whole number"},
        {"emit", Json::array(),
         "error: invalid args `event` for command `emit`: command emit missing required key event"},
        {"broadcast", {{"event", "x"}}, "(unknown command)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.call(c.command, c.args), c.answer) << c.command << " " << c.args.dump();
    EXPECT_TRUE(host.delivered.empty());
}
