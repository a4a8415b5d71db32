#include "app.hpp"

#include <set>

namespace korvena {

Result<std::unique_ptr<App>> build_app(Builder builder, Context context) {
    std::set<std::string> labels;
    for (const WindowConfig& window : context.app.windows)
        if (!labels.insert(window.label).second)
            return Error{"a window with label `" + window.label + "` already exists"};
    return std::make_unique<App>(std::move(builder), std::move(context));
}

}  // namespace korvena
