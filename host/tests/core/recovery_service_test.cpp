#include <gtest/gtest.h>

#include "base64.hpp"
#include "plugin_call.hpp"
#include "recovery_service.hpp"

using namespace korvena;

namespace {

std::string big_endian(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The start of a PNG of `width` x `height` pixels, filled up to `size` bytes with a pattern that
// tells every byte's place apart.
std::string png_of(std::uint32_t width, std::uint32_t height, size_t size = 100) {
    std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + big_endian(width) +
                      big_endian(height) + std::string("\x08\x06\0\0\0", 5);
    for (size_t i = png.size(); i < size; ++i) png += char(i * 7 + i / 251);
    return png;
}

struct Host {
    RecoveryService recovery;

    std::string call(std::string_view command, Json args, std::string window = "main") {
        return call_plugin(recovery, command, std::move(args), std::move(window));
    }
    std::string keep_part(const std::string& png, size_t offset, size_t length,
                          std::string window = "main") {
        return call("keep",
                    {{"size", png.size()},
                     {"offset", offset},
                     {"part", base64_encode(png.substr(offset, length))}},
                    std::move(window));
    }
    // The whole picture in parts of `length` bytes; "null" when every part was taken.
    std::string keep_picture(const std::string& png, size_t length, std::string window = "main") {
        for (size_t offset = 0; offset < png.size(); offset += length)
            if (std::string answer = keep_part(png, offset, length, window); answer != "null")
                return answer;
        return "null";
    }
    // The kept picture read back part after part, as the page does.
    std::string fetched_png(std::string window = "main") {
        Json first = Json::parse(call("fetch", Json::object(), window));
        Json picture = first["picture"];
        std::string png;
        while (picture.is_object()) {
            png += *base64_decode(picture["part"].get<std::string>());
            if (png.size() >= picture["size"].get<size_t>()) break;
            picture = Json::parse(
                call("fetch", {{"id", picture["id"]}, {"offset", png.size()}}, window))["picture"];
        }
        return png;
    }
};

}  // namespace

TEST(RecoveryService, KeepsTheLastWholePictureAndSettingsOfEachWindow) {
    Host host;
    EXPECT_EQ(host.call("fetch", Json::object()), "null");

    const Json settings{{"color", "#ff8800"}, {"sectors", 7}, {"glow", true}};
    EXPECT_EQ(host.call("keep", {{"settings", settings}}), "null");
    EXPECT_EQ(host.call("fetch", Json::object()),
              Json({{"settings", settings}, {"picture", nullptr}}).dump());

    // Larger than one part of an answer, so that it is fetched in several.
    const std::string png = png_of(3840, 2160, 2 * kFetchedPartBytes + 1000);
    EXPECT_EQ(host.keep_picture(png, 100000), "null");
    EXPECT_EQ(host.fetched_png(), png);
    Json first = Json::parse(host.call("fetch", Json::object()));
    EXPECT_EQ(first["settings"], settings);
    EXPECT_EQ(first["picture"]["size"], png.size());

    // Another window keeps its own, and sees nothing of this one's.
    EXPECT_EQ(host.call("fetch", Json::object(), "other"), "null");
    const std::string other = png_of(10, 10);
    EXPECT_EQ(host.keep_picture(other, 1000, "other"), "null");
    EXPECT_EQ(host.fetched_png("other"), other);
    EXPECT_EQ(host.fetched_png(), png);

    // A picture half handed over leaves the kept one, and its page going ends it.
    const std::string next = png_of(800, 600, 3000);
    EXPECT_EQ(host.keep_part(next, 0, 1000), "null");
    EXPECT_EQ(host.fetched_png(), png);
    host.recovery.page_replaced("main");
    EXPECT_EQ(host.keep_part(next, 1000, 1000),
              "error: the part at byte 1000 of 3000 does not follow on: nothing of the picture "
              "had arrived");
    EXPECT_EQ(host.fetched_png(), png);

    // A whole new picture replaces the kept one, whose parts can no longer be fetched.
    EXPECT_EQ(host.keep_picture(next, 1000), "null");
    EXPECT_EQ(host.fetched_png(), next);
    const std::string old_id = first["picture"]["id"].dump();
    EXPECT_EQ(host.call("fetch", {{"id", first["picture"]["id"]}, {"offset", 1}}),
              "error: the picture " + old_id + " is no longer the kept one");
}

TEST(RecoveryService, RefusesWhatNoCanvasCouldHaveGivenAndKeepsWhatItHad) {
    const std::string kept = png_of(40, 30);
    const std::string part = "error: the part at byte ";
    struct Case {
        const char* what;
        Json args;
        std::string answer;
    };
    auto part_of = [](const std::string& png, size_t size, size_t offset = 0) {
        return Json{{"size", size}, {"offset", offset}, {"part", base64_encode(png)}};
    };
    const Case cases[] = {
        {"not a PNG", part_of("GIF89a" + std::string(50, '\0'), 56),
         "error: the picture is not a PNG"},
        {"a PNG head cut short", part_of(png_of(40, 30).substr(0, 20), 100),
         "error: the picture is not a PNG"},
        {"no pixels", part_of(png_of(0, 30), 100), "error: the picture is not a PNG"},
        {"too wide", part_of(png_of(32768, 1), 100),
         "error: the picture is 32768 x 1 pixels, larger than a canvas can be"},
        {"too large in all", part_of(png_of(16385, 16384), 100),
         "error: the picture is 16385 x 16384 pixels, larger than a canvas can be"},
        {"more bytes than its pixels can take", part_of(png_of(10, 10), 1 << 20),
         "error: the picture's 1048576 bytes are more than a PNG of 10 x 10 pixels can take"},
        {"a part that is not Base64",
         {{"size", 100}, {"offset", 0}, {"part", "iVBORw0KGgo*"}},
         part + "0 of the picture is not Base64 text"},
        {"a part that does not follow on", part_of(png_of(40, 30).substr(50), 100, 50),
         part + "50 of 100 does not follow on: nothing of the picture had arrived"},
        {"a part longer than the picture", part_of(png_of(40, 30, 200), 100),
         part + "0 runs past the picture's 100 bytes"},
        {"a part without its offset",
         {{"size", 100}, {"part", ""}},
         "error: invalid args `offset` for command `keep`: command keep missing required key "
         "offset"},
        {"a size that is not a whole number",
         {{"size", -1}, {"offset", 0}, {"part", ""}},
         "error: invalid args `size` for command `keep`: invalid type: integer `-1`, expected a "
         "whole number"},
        {"settings that are not an object",
         {{"settings", "#fff"}},
         "error: invalid args `settings` for command `keep`: invalid type: string \"#fff\", "
         "expected a map"},
        {"settings too large",
         {{"settings", {{"note", std::string(5000, 'x')}}}},
         "error: the settings take 5011 bytes, more than the 4096 kept"},
        {"settings too large beside a whole picture",
         {{"settings", {{"note", std::string(5000, 'x')}}},
          {"size", 100},
          {"offset", 0},
          {"part", base64_encode(png_of(50, 50))}},
         "error: the settings take 5011 bytes, more than the 4096 kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        ASSERT_EQ(host.call("keep", {{"settings", {{"sectors", 5}}}}), "null");
        ASSERT_EQ(host.keep_picture(kept, 30), "null");
        EXPECT_EQ(host.call("keep", c.args), c.answer);
        EXPECT_EQ(host.fetched_png(), kept);
        EXPECT_EQ(Json::parse(host.call("fetch", Json::object()))["settings"],
                  Json({{"sectors", 5}}));
    }
}

TEST(RecoveryService, EndsAPictureAtItsFirstBadPart) {
    Host host;
    const std::string png = png_of(40, 30, 300);
    EXPECT_EQ(host.keep_part(png, 0, 100), "null");
    EXPECT_EQ(host.keep_part(png, 150, 100),
              "error: the part at byte 150 of 300 does not follow on: 100 bytes of the picture "
              "had arrived");
    // What had arrived is gone with it: the next part in order is refused too.
    EXPECT_EQ(host.keep_part(png, 100, 100),
              "error: the part at byte 100 of 300 does not follow on: nothing of the picture had "
              "arrived");
    EXPECT_EQ(host.call("fetch", Json::object()), "null");
}

TEST(RecoveryService, FetchRefusesOffsetsOutsideThePictureAndBadArguments) {
    Host host;
    const std::string png = png_of(40, 30);
    ASSERT_EQ(host.keep_picture(png, 1000), "null");
    EXPECT_EQ(host.call("fetch", {{"offset", 100}}),
              "error: the kept picture has 100 bytes, none at 100");
    EXPECT_EQ(host.call("fetch", {{"offset", "0"}}),
              "error: invalid args `offset` for command `fetch`: invalid type: string \"0\", "
              "expected a whole number");
    EXPECT_EQ(host.call("fetch", {{"id", 99}}), "error: the picture 99 is no longer the kept one");
    EXPECT_EQ(host.call("drop", Json::object()), "(unknown command)");
}
