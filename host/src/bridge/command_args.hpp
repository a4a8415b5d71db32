#pragma once
// Reading a command's arguments by name. A missing or ill-typed argument fails with the text
// the page receives: "invalid args `KEY` for command `COMMAND`: " and the reason.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "result.hpp"

namespace korvena {

// How a reason names the value it found instead: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence" or "map".
std::string describe_found(const Json& value);

class CommandArgs {
public:
    // `command` is the name the texts use: the command alone, without its group.
    CommandArgs(const CommandCall& call, std::string_view command)
        : call_(call), command_(command) {}

    // `expected` names what was wanted in the type error, such as "a string".
    Result<std::string> text(std::string_view key, std::string_view expected = "a string") const;
    // The same text where it stands in the call, for one that may be megabytes long and is only
    // read while the call lasts.
    Result<std::string_view> text_view(std::string_view key,
                                       std::string_view expected = "a string") const;
    // Absent and null both mean "not given".
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<std::vector<std::string>> text_list(std::string_view key) const;
    Result<double> number(std::string_view key) const;
    Result<std::uint64_t> whole_number(std::string_view key) const;
    Result<std::optional<std::uint64_t>> optional_whole_number(std::string_view key) const;
    // A JSON object, as given.
    Result<std::optional<Json>> optional_map(std::string_view key) const;

private:
    Error invalid(std::string_view key, std::string_view reason) const;
    Error wrong_type(std::string_view key, const Json& found, std::string_view expected) const;
    // The value under `key`, or why there is none.
    Result<const Json*> lookup(std::string_view key) const;
    // Whether `key` is given a value that is not null; a call of raw bytes gives every key one,
    // so that reading it fails with why.
    bool given(std::string_view key) const;

    const CommandCall& call_;
    std::string command_;
};

}  // namespace korvena
