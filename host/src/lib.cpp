#include "lib.hpp"

#include <cstdlib>

#include "fatal.hpp"

namespace korvena {

void run(const StartupSteps& steps) {
    Builder builder;

    ContextOutcome outcome = build_context_on_thread(steps.make_context, steps.context_stack_size);
    if (auto* error = std::get_if<Error>(&outcome)) fatal(error->message);
    if (std::holds_alternative<ContextPanicked>(outcome)) {
        write_line("the built-in application context panicked during creation");
        std::_Exit(kStartupFailureStatus);
    }

    auto app = steps.build(std::move(builder), std::move(std::get<Context>(outcome)));
    if (!app) fatal("error while running korvena application: " + app.error().message);

    Result<int> status = steps.run(*app.value());
    if (!status) fatal("Failed to setup app: " + status.error().message);
    std::exit(status.value());
}

}  // namespace korvena
