#pragma once
// The event service: pages listen for named events and emit them to each other. A listener
// is a callback of one page, so it ends with that page.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "event_delivery.hpp"
#include "plugin.hpp"

namespace korvena {

// Event names may hold letters, digits and "-", "/", ":", "_", and nothing else.
bool is_valid_event_name(std::string_view name);

class EventService : public Plugin {
public:
    // Has the page in web view `webview_label` call each listener's callback with the event,
    // once the page gets to it: never before returning. Web views are named after their
    // windows, each of which holds one.
    using Deliver =
        std::function<void(const std::string& webview_label, const EventDelivery& delivery)>;

    explicit EventService(Deliver deliver) : deliver_(std::move(deliver)) {}

    std::string_view name() const override { return "event"; }
    bool handle(std::string_view command, const CommandCall& call, const Caller& caller,
                const Respond& respond) override;

    // The page in the web view has gone (reloaded or navigated away), and its callbacks too.
    void forget_page(const std::string& webview_label);

private:
    struct Listener {
        std::uint64_t id;
        std::string event;
        std::string webview_label;
        std::uint64_t handler;
    };

    Reply listen(const CommandCall& call, const Caller& caller);
    Reply unlisten(const CommandCall& call, const Caller& caller);
    // Without a target every listener of the event hears it; with one, only those in the
    // window or web view of that label.
    Reply emit(const CommandCall& call, std::string_view command, bool to_target);

    Deliver deliver_;
    std::vector<Listener> listeners_;
    std::uint64_t last_id_ = 0;
};

}  // namespace korvena
