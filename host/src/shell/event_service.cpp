#include "event_service.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "command_args.hpp"

namespace korvena {
namespace {

Result<std::string> event_name(const CommandArgs& args) {
    auto name = args.text("event");
    if (name && !is_valid_event_name(name.value()))
        return Error{"invalid event name `" + name.value() +
                     "`: only letters, digits, -, /, : and _ are allowed"};
    return name;
}

}  // namespace

std::string EventDelivery::listeners_text() const {
    Json pairs = Json::array();
    for (const Listener& listener : listeners) pairs.push_back({listener.handler, listener.id});
    return pairs.dump();
}

bool is_valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '/' || c == ':' || c == '_';
    });
}

bool EventService::handle(std::string_view command, const CommandCall& call, const Caller& caller,
                          const Respond& respond) {
    if (command == "listen") respond(listen(call, caller));
    else if (command == "unlisten") respond(unlisten(call, caller));
    else if (command == "emit") respond(emit(call, command, false));
    else if (command == "emit_to") respond(emit(call, command, true));
    else return false;
    return true;
}

Reply EventService::listen(const CommandCall& call, const Caller& caller) {
    CommandArgs args(call, "listen");
    auto event = event_name(args);
    if (!event) return event.error();
    auto handler = args.whole_number("handler");
    if (!handler) return handler.error();
    listeners_.push_back(
        {++last_id_, std::move(event).value(), caller.window_label, handler.value()});
    return Json(last_id_);
}

Reply EventService::unlisten(const CommandCall& call, const Caller& caller) {
    CommandArgs args(call, "unlisten");
    auto event = event_name(args);
    if (!event) return event.error();
    auto id = args.whole_number("eventId");
    if (!id) return id.error();
    // A page may only remove its own listeners.
    std::erase_if(listeners_, [&](const Listener& listener) {
        return listener.id == id.value() && listener.event == event.value() &&
               listener.webview_label == caller.window_label;
    });
    return Json(nullptr);
}

Reply EventService::emit(const CommandCall& call, std::string_view command, bool to_target) {
    CommandArgs args(call, command);
    std::string target;
    if (to_target) {
        auto label = args.text("target");
        if (!label) return label.error();
        target = std::move(label).value();
    }
    auto event = event_name(args);
    if (!event) return event.error();

    // One delivery for each web view that listens, in the order they started listening.
    std::vector<std::pair<std::string, EventDelivery>> deliveries;
    for (const Listener& listener : listeners_) {
        if (listener.event != event.value() || (to_target && listener.webview_label != target))
            continue;
        auto delivery = std::find_if(deliveries.begin(), deliveries.end(), [&](const auto& d) {
            return d.first == listener.webview_label;
        });
        if (delivery == deliveries.end())
            delivery = deliveries.insert(
                deliveries.end(),
                {listener.webview_label, EventDelivery{event.value(), {}, nullptr}});
        delivery->second.listeners.push_back({listener.handler, listener.id});
    }
    if (deliveries.empty()) return Json(nullptr);
    const Json none;
    const Json* payload = &none;
    if (call.args.is_object())
        if (auto given = call.args.find("payload"); given != call.args.end()) payload = &*given;
    auto text = std::make_shared<const std::string>(
        payload->dump(-1, ' ', false, Json::error_handler_t::replace));
    for (auto& [webview_label, delivery] : deliveries) {
        delivery.payload = text;
        deliver_(webview_label, delivery);
    }
    return Json(nullptr);
}

void EventService::forget_page(const std::string& webview_label) {
    std::erase_if(listeners_, [&](const Listener& listener) {
        return listener.webview_label == webview_label;
    });
}

}  // namespace korvena
