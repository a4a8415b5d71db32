#include "path_service.hpp"

#include <filesystem>

#include "command_args.hpp"
#include "utf8.hpp"

namespace korvena {
namespace {

namespace fs = std::filesystem;

Error no_parent(const std::string& path) { return Error{"Path doesn't have a parent: " + path}; }

Reply dirname(const CommandArgs& args) {
    auto path = args.text("path");
    if (!path) return path.error();
    fs::path normal = path_from_utf8(normalize_path(path.value()));
    if (!normal.has_relative_path() || !normal.has_parent_path()) return no_parent(path.value());
    return Json(utf8_text(normal.parent_path()));
}

Reply extname(const CommandArgs& args) {
    auto path = args.text("path");
    if (!path) return path.error();
    std::string extension = utf8_text(path_from_utf8(normalize_path(path.value())).extension());
    if (extension.empty()) return Error{"the path `" + path.value() + "` has no extension"};
    return Json(extension.substr(1));
}

Reply basename(const CommandArgs& args) {
    auto path = args.text("path");
    if (!path) return path.error();
    auto ext = args.optional_text("ext");
    if (!ext) return ext.error();
    fs::path normal = path_from_utf8(normalize_path(path.value()));
    if (!normal.has_relative_path())
        return Error{"the path `" + path.value() + "` has no file name"};
    std::string name = utf8_text(normal.filename());
    const std::optional<std::string>& suffix = ext.value();
    if (suffix && !suffix->empty() && name.size() > suffix->size() && name.ends_with(*suffix))
        name.resize(name.size() - suffix->size());
    return Json(name);
}

Reply resolve(const CommandArgs& args) {
    auto paths = args.text_list("paths");
    if (!paths) return paths.error();
    // The rightmost part from a root is where resolving starts; without one, the working
    // folder. On Windows a root without a drive ("\\a") is on the working folder's drive.
    std::error_code error;
    fs::path here = fs::current_path(error);
    if (error) return Error{error.message()};
    std::vector<std::string> parts;
    for (auto part = paths.value().rbegin(); part != paths.value().rend(); ++part) {
        parts.insert(parts.begin(), *part);
        fs::path start = path_from_utf8(*part);
        if (start.is_absolute()) return Json(join_paths(parts));
        if (start.has_root_directory()) {
            parts.insert(parts.begin(), utf8_text(here.root_name()));
            return Json(join_paths(parts));
        }
    }
    parts.insert(parts.begin(), utf8_text(here));
    return Json(join_paths(parts));
}

}  // namespace

std::string normalize_path(std::string_view path) {
    fs::path normal = path_from_utf8(path).lexically_normal();
    std::string text = utf8_text(normal);
    // A trailing separator goes, unless it is the root itself ("/", "C:\\").
    if (normal.has_relative_path() && !normal.has_filename()) text.pop_back();
    return text.empty() ? "." : text;
}

std::string join_paths(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += static_cast<char>(fs::path::preferred_separator);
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
        respond(path ? Reply(Json(path_from_utf8(path.value()).is_absolute()))
                     : Reply(path.error()));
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
    const std::string& path = below.value().value_or("");
    // A path below a folder stays in it: "../../etc" would leave it, so no segment may go up,
    // not even one that comes down again. Split as the system splits paths ("\\" too on
    // Windows).
    for (const fs::path& segment : path_from_utf8(path))
        if (segment == "..")
            return Error{"the path `" + path + "` may not hold `..`: it is taken below the `" +
                         folder.value() + "` folder"};
    return Json(join_paths({*base, path}));
}

}  // namespace korvena
