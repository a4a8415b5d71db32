#include "path_service.hpp"

#include <filesystem>

#include "command_args.hpp"

namespace korvena {
namespace {

namespace fs = std::filesystem;

Error no_parent(const std::string& path) { return Error{"Path doesn't have a parent: " + path}; }

Reply dirname(const CommandArgs& args) {
    auto path = args.text("path");
    if (!path) return path.error();
    fs::path normal(normalize_path(path.value()));
    if (!normal.has_relative_path() || !normal.has_parent_path()) return no_parent(path.value());
    return Json(normal.parent_path().string());
}

Reply extname(const CommandArgs& args) {
    auto path = args.text("path");
    if (!path) return path.error();
    std::string extension = fs::path(normalize_path(path.value())).extension().string();
    if (extension.empty()) return Error{"the path `" + path.value() + "` has no extension"};
    return Json(extension.substr(1));
}

Reply basename(const CommandArgs& args) {
    auto path = args.text("path");
    if (!path) return path.error();
    auto ext = args.optional_text("ext");
    if (!ext) return ext.error();
    fs::path normal(normalize_path(path.value()));
    if (!normal.has_relative_path()) return Error{"the path `" + path.value() + "` has no file name"};
    std::string name = normal.filename().string();
    const std::optional<std::string>& suffix = ext.value();
    if (suffix && !suffix->empty() && name.size() > suffix->size() && name.ends_with(*suffix))
        name.resize(name.size() - suffix->size());
    return Json(name);
}

Reply resolve(const CommandArgs& args) {
    auto paths = args.text_list("paths");
    if (!paths) return paths.error();
    // The rightmost absolute part is where resolving starts; without one, the working folder.
    std::vector<std::string> parts;
    for (auto part = paths.value().rbegin(); part != paths.value().rend(); ++part) {
        parts.insert(parts.begin(), *part);
        if (fs::path(*part).is_absolute()) return Json(join_paths(parts));
    }
    std::error_code error;
    fs::path here = fs::current_path(error);
    if (error) return Error{error.message()};
    parts.insert(parts.begin(), here.string());
    return Json(join_paths(parts));
}

}  // namespace

std::string normalize_path(std::string_view path) {
    std::string normal = fs::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal.empty() ? "." : normal;
}

std::string join_paths(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize_path(joined);
}

bool PathService::handle(std::string_view command, const CommandCall& call, const Caller&,
                         const Respond& respond) {
    CommandArgs args(call, command);
    if (command == "resolve_directory") {
        respond(resolve_directory(call));
    } else if (command == "resolve") {
        respond(resolve(args));
    } else if (command == "normalize") {
        auto path = args.text("path");
        respond(path ? Reply(Json(normalize_path(path.value()))) : Reply(path.error()));
    } else if (command == "join") {
        auto paths = args.text_list("paths");
        respond(paths ? Reply(Json(join_paths(paths.value()))) : Reply(paths.error()));
    } else if (command == "dirname") {
        respond(dirname(args));
    } else if (command == "extname") {
        respond(extname(args));
    } else if (command == "basename") {
        respond(basename(args));
    } else if (command == "is_absolute") {
        auto path = args.text("path");
        respond(path ? Reply(Json(fs::path(path.value()).is_absolute())) : Reply(path.error()));
    } else {
        return false;
    }
    return true;
}

Reply PathService::resolve_directory(const CommandCall& call) const {
    CommandArgs args(call, "resolve_directory");
    auto folder = args.text("directory");
    if (!folder) return folder.error();
    auto below = args.optional_text("path");
    if (!below) return below.error();
    std::optional<std::string> base = folders_(folder.value());
    if (!base) return Error{"there is no `" + folder.value() + "` folder on this system"};
    return Json(join_paths({*base, below.value().value_or("")}));
}

}  // namespace korvena
