// The body and answer encodings of the game-server protocol.
#include "server/base64_tool.h"

#include <gtest/gtest.h>

// Exercises Base64Tool in both directions, then the text it refuses, then the two rewrites that
// bring loosely written objects to plain JSON. Encode and Decode are each checked against fixed
// pairs, so an error shared by both can't cancel out. A refused text gives an empty result rather
// than a partial one.
TEST(Base64Tool, EncodesAndDecodesEveryPaddingLength) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foob", "Zm9vYg=="}, Case{"\xff\xfe", "//4="}}) {
        EXPECT_EQ(Base64Tool::Encode(c.plain), c.encoded);
        EXPECT_EQ(Base64Tool::Decode(c.encoded), c.plain) << c.encoded;
    }
    const std::string utf8 = "\xed\x95\x9c@example.com.g";  // a Korean letter
    const auto bytes = Base64Tool::Encoding(utf8);
    EXPECT_EQ(Base64Tool::Decode(std::string(bytes.begin(), bytes.end())), utf8);
}

TEST(Base64Tool, RefusesTextThatIsNotBase64) {
    // Two and three characters fall short of a group of four, and padding may only end the text,
    // so Zg==Zg== fails although each half decodes.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!", "Zg==Zg==", "Zm=v", "{\"status\":\"ok\"}"})
        EXPECT_FALSE(Base64Tool::Decode(bad)) << bad;
    EXPECT_EQ(Base64Tool::Decode("Zm9v\r\nYg=="), "foob");  // line breaks are skipped
}

TEST(Base64Tool, DecodingTurnsAPrintedDictionaryIntoJson) {
    const std::string printed = "{u'status': u'ok', u'data': {u'userid': u'abc', u'platform': 1}}";
    EXPECT_EQ(Base64Tool::Decoding(Base64Tool::Encode(printed)),
              R"({"status": "ok", "data": {"userid": "abc", "platform": 1}})");
    EXPECT_FALSE(Base64Tool::Decoding("not base64!"));
}

TEST(Base64Tool, ReplaceErrorUnquotesNestedObjectsAndDropsBackslashes) {
    EXPECT_EQ(Base64Tool::ReplaceError(R"({"status":"ok","data":"{\"userid\":\"u1\",\"platform\":2}"})"),
              R"({"status":"ok","data":{"userid":"u1","platform":2}})");
}
