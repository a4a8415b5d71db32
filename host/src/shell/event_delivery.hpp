#pragma once
// An event on its way to the listeners of one web view.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvena {

struct EventDelivery {
    struct Listener {
        std::uint64_t handler;  // the page's callback
        std::uint64_t id;       // the listener's, as `listen` gave it
    };

    std::string event;
    std::vector<Listener> listeners;
    // The payload as JSON text, written once for every web view and listener an emit reaches:
    // one emit of megabytes to a hundred listeners is one copy, not a hundred.
    std::shared_ptr<const std::string> payload;

    // The listeners as the page's script takes them: [[handler, id], ...].
    std::string listeners_text() const;
};

}  // namespace korvena
