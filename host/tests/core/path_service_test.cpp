#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "path_service.hpp"

using namespace korvena;

namespace {

std::string call(std::string_view command, Json args) {
    PathService paths([](std::string_view folder) -> std::optional<std::string> {
        if (folder == "download") return "/home/user/Downloads";
        return std::nullopt;
    });
    std::string seen = "(no answer)";
    bool known =
        paths.handle(command, CommandCall{std::string(command), std::move(args)}, {"main", ""},
                     [&](Reply reply) {
                         seen = reply ? reply.value().dump() : "error: " + reply.error().message;
                     });
    return known ? seen : "(unknown command)";
}

// The answer with the system's own separator: paths come back in the form the system writes.
std::string native(const std::string& answer) {
    if (!answer.starts_with('"')) return answer;
    std::string path = Json::parse(answer).get<std::string>();
    std::replace(path.begin(), path.end(), '/',
                 static_cast<char>(std::filesystem::path::preferred_separator));
    return Json(path).dump();
}

}  // namespace

TEST(PathService, AnswersEachCommand) {
    const std::string here = std::filesystem::current_path().generic_string();
    // Empty on Linux; on Windows a path from the root lies on the working folder's drive.
    const std::string drive = std::filesystem::current_path().root_name().generic_string();
    struct Case {
        const char* command;
        Json args;
        std::string answer;
    };
    const Case cases[] = {
        {"normalize", {{"path", "/a//b/./c/../d/"}}, R"("/a/b/d")"},
        {"normalize", {{"path", ""}}, R"(".")"},
        {"normalize", {{"path", "a/.."}}, R"(".")"},
        {"normalize", {{"path", "../x"}}, R"("../x")"},
        {"normalize", {{"path", "/../x"}}, R"("/x")"},
        {"join", {{"paths", {"/a", "b", "../c", "/d"}}}, R"("/a/c/d")"},
        {"join", {{"paths", {"a", "", "b"}}}, R"("a/b")"},
        {"join", {{"paths", Json::array()}}, R"(".")"},
        {"resolve", {{"paths", {"/a", "/b", "c"}}}, "\"" + drive + "/b/c\""},
        {"resolve", {{"paths", {"x", "y/.."}}}, "\"" + here + "/x\""},
        {"dirname", {{"path", "/a/b/c.txt"}}, R"("/a/b")"},
        {"dirname", {{"path", "/a"}}, R"("/")"},
        {"dirname", {{"path", "/"}}, "error: Path doesn't have a parent: /"},
        {"dirname", {{"path", "file"}}, "error: Path doesn't have a parent: file"},
        {"extname", {{"path", "/a/b.tar.gz"}}, R"("gz")"},
        {"extname", {{"path", "/a/b"}}, "error: the path `/a/b` has no extension"},
        {"basename", {{"path", "/a/b.txt"}}, R"("b.txt")"},
        {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, R"("b")"},
        {"basename", {{"path", "/a/b.txt"}, {"ext", ".png"}}, R"("b.txt")"},
        {"basename", {{"path", "/a/.txt"}, {"ext", ".txt"}}, R"(".txt")"},
        {"basename", {{"path", "/"}}, "error: the path `/` has no file name"},
        {"is_absolute", {{"path", here}}, "true"},
        {"is_absolute", {{"path", "a/b"}}, "false"},
        {"resolve_directory", {{"directory", "download"}}, R"("/home/user/Downloads")"},
        {"resolve_directory",
         {{"directory", "download"}, {"path", "sub//./korvena.png"}},
         R"("/home/user/Downloads/sub/korvena.png")"},
        {"resolve_directory",
         {{"directory", "download"}, {"path", ".../..x/x.."}},
         R"("/home/user/Downloads/.../..x/x..")"},
        // Nothing below a folder climbs out of it, nor goes up and down again.
        {"resolve_directory",
         {{"directory", "download"}, {"path", "../../../../etc/passwd"}},
         "error: the path `../../../../etc/passwd` may not hold `..`: it is taken below the "
         "`download` folder"},
        {"resolve_directory",
         {{"directory", "download"}, {"path", "sub/../korvena.png"}},
         "error: the path `sub/../korvena.png` may not hold `..`: it is taken below the "
         "`download` folder"},
        {"resolve_directory",
         {{"directory", "download"}, {"path", "sub/.."}},
         "error: the path `sub/..` may not hold `..`: it is taken below the `download` folder"},
        {"resolve_directory",
         {{"directory", "resource"}},
         "error: there is no `resource` folder on this system"},
        {"normalize",
         {{"path", 5}},
         "error: invalid args `path` for command `normalize`: invalid type: integer `5`, expected "
         "a string"},
        {"join",
         {{"paths", "a"}},
         "error: invalid args `paths` for command `join`: invalid type: string \"a\", expected a "
         "sequence"},
        {"resolve_directory",
         {{"directory", 7}},
         "error: invalid args `directory` for command `resolve_directory`: invalid type: integer "
         "`7`, expected a string"},
        {"set_path", {{"path", "/"}}, "(unknown command)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.command, c.args), native(c.answer)) << c.command << " " << c.args.dump();
}
