#include "greet.hpp"

#include "command_args.hpp"

namespace korvena {

Reply greet(const CommandCall& call) {
    // The name is only read, never kept, so the type error asks for a borrowed string.
    auto name = CommandArgs(call, "greet").text("name", "a borrowed string");
    if (!name) return name.error();
    return Json("Hello, " + name.value() + "! This greeting came from korvena's native host!");
}

bool handle_program_command(const CommandCall& call, const Respond& respond) {
    if (call.command != "greet") return false;
    respond(greet(call));
    return true;
}

}  // namespace korvena
