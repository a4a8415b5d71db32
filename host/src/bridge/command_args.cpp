#include "command_args.hpp"

namespace korvena {

std::string describe_found(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            return "string " + value.dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    return "bytes";
}

Error CommandArgs::invalid(std::string_view key, std::string_view reason) const {
    return Error{"invalid args `" + std::string(key) + "` for command `" + command_ +
                 "`: " + std::string(reason)};
}

Error CommandArgs::wrong_type(std::string_view key, const Json& found,
                              std::string_view expected) const {
    return invalid(
        key, "invalid type: " + describe_found(found) + ", expected " + std::string(expected));
}

Result<const Json*> CommandArgs::lookup(std::string_view key) const {
    if (call_.bytes_payload)
        return invalid(key, "command " + command_ + " expected a value for key " +
                                std::string(key) + " but the IPC call used a bytes payload");
    if (call_.args.is_object()) {
        auto found = call_.args.find(key);
        if (found != call_.args.end()) return &*found;
    }
    return invalid(key, "command " + command_ + " missing required key " + std::string(key));
}

Result<std::string_view> CommandArgs::text_view(std::string_view key,
                                                std::string_view expected) const {
    auto value = lookup(key);
    if (!value) return value.error();
    if (!value.value()->is_string()) return wrong_type(key, *value.value(), expected);
    return std::string_view(value.value()->get_ref<const std::string&>());
}

Result<std::string> CommandArgs::text(std::string_view key, std::string_view expected) const {
    auto value = text_view(key, expected);
    if (!value) return value.error();
    return std::string(value.value());
}

bool CommandArgs::given(std::string_view key) const {
    if (call_.bytes_payload) return true;
    if (!call_.args.is_object()) return false;
    auto found = call_.args.find(key);
    return found != call_.args.end() && !found->is_null();
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
    if (!given(key)) return std::optional<std::string>();
    auto value = text(key);
    if (!value) return value.error();
    return std::optional<std::string>(std::move(value).value());
}

Result<std::vector<std::string>> CommandArgs::text_list(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return value.error();
    const Json& list = *value.value();
    if (!list.is_array()) return wrong_type(key, list, "a sequence");
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (const Json& item : list) {
        if (!item.is_string()) return wrong_type(key, item, "a string");
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

Result<double> CommandArgs::number(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return value.error();
    if (!value.value()->is_number()) return wrong_type(key, *value.value(), "a number");
    return value.value()->get<double>();
}

Result<std::uint64_t> CommandArgs::whole_number(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return value.error();
    const Json& number = *value.value();
    if (!number.is_number_unsigned() &&
        !(number.is_number_integer() && number.get<std::int64_t>() >= 0))
        return wrong_type(key, number, "a whole number");
    return number.get<std::uint64_t>();
}

Result<std::optional<std::uint64_t>> CommandArgs::optional_whole_number(
    std::string_view key) const {
    if (!given(key)) return std::optional<std::uint64_t>();
    auto value = whole_number(key);
    if (!value) return value.error();
    return std::optional<std::uint64_t>(value.value());
}

Result<std::optional<Json>> CommandArgs::optional_map(std::string_view key) const {
    if (!given(key)) return std::optional<Json>();
    auto value = lookup(key);
    if (!value) return value.error();
    if (!value.value()->is_object()) return wrong_type(key, *value.value(), "a map");
    return std::optional<Json>(*value.value());
}

}  // namespace korvena
