/*
 * Checks the braced, hyphenated GUID text. Parsing accepts lower case, and formatting gives upper
 * case. Missing braces or digits, a wrong separator or a non-hex digit are rejected. New GUIDs are
 * 38 characters long, carry version 4 and variant digits 8 to B, survive a round trip, and 200 in
 * a row are distinct.
 */
#include "platform/machine/Guid.h"

#include <gtest/gtest.h>
#include <set>

using namespace platform;

TEST(Guid, ParsesAndFormatsTheRegistryForm) {
    auto g = ParseGuid("{374de290-123f-4565-9164-39c4925e467b}");
    ASSERT_TRUE(g);
    EXPECT_EQ(FormatGuid(*g), "{374DE290-123F-4565-9164-39C4925E467B}");
    for (const char* bad :
         {"", "374DE290-123F-4565-9164-39C4925E467B", "{374DE290-123F-4565-9164-39C4925E467}",
          "{374DE290X123F-4565-9164-39C4925E467B}", "{374DE290-123F-4565-9164-39C4925E467G}"})
        EXPECT_FALSE(ParseGuid(bad)) << bad;
}

TEST(Guid, NewGuidsAreRandomVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string text = NewGuidText();
        ASSERT_EQ(text.size(), 38u);
        // Index 15 is the first digit of the third group, and index 20 is the first digit of the
        // fourth group.
        EXPECT_EQ(text[15], '4') << text;                                         // version
        EXPECT_NE(std::string("89AB").find(text[20]), std::string::npos) << text; // variant
        EXPECT_EQ(text, FormatGuid(*ParseGuid(text)));
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}
