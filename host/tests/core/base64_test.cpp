#include <gtest/gtest.h>

#include "base64.hpp"

using namespace korvena;

TEST(Base64, EncodesAndDecodesWithPadding) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {std::string("\0\xFF\xFE\x80", 4), "AP/+gA=="},
        {"\xFB\xEF\xBE", "++++"},
        {"\xFF\xFF\xFF", "////"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.text);
        EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, RefusesWhatIsNotWholeGroupsOfTheAlphabet) {
    for (const char* text : {"Zg", "Zg=", "Zm9vY", "Z===", "====", "Zg==Zg==", "Zm9v Yg==", "Zm9-",
                             "Zm9_", "Zm=v", "Zm9v\n",
                             "\xC3\xA4"
                             "AAA"})
        EXPECT_EQ(base64_decode(text), std::nullopt) << text;
}
