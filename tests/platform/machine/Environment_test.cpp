// Environment variables and ExpandEnvironmentStrings rules.
#include "platform/machine/Environment.h"

#include <gtest/gtest.h>

using platform::Environment;

namespace {
Environment Sample() {
    Environment env;
    env.set("USERNAME", "alice");
    env.set("TEMP", "C:\\Temp");
    env.set("Nested", "%USERNAME%");
    env.set("Empty", "");
    return env;
}
} // namespace

TEST(Environment, ExpandFollowsWindowsRules) {
    const Environment env = Sample();
    struct Case {
        const char* text;
        const char* expanded;
    };
    for (Case c : {
             Case{"%USERNAME%", "alice"},
             Case{"%username%\\x", "alice\\x"},           // names ignore case
             Case{"%UNKNOWN%", "%UNKNOWN%"},              // unknown names stay as written
             Case{"100%", "100%"},                        // a lone percent sign stays
             Case{"%%", "%%"},                            // an empty name is no name
             Case{"%%USERNAME%", "%alice"},               // ...and its closing sign opens the next
             Case{"%UNKNOWN%USERNAME%", "%UNKNOWNalice"}, // so does an unknown name's
             Case{"%Nested%", "%USERNAME%"},              // values are not expanded again
             Case{"a%Empty%b", "ab"},
             Case{"%TEMP%\\%USERNAME%", "C:\\Temp\\alice"},
             Case{"%USERNAME", "%USERNAME"},
             Case{"", ""},
         })
        EXPECT_EQ(env.expand(c.text), c.expanded) << c.text;
}

TEST(Environment, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Environment env = Sample();
    EXPECT_EQ(env.get("temp"), "C:\\Temp");
    EXPECT_TRUE(env.set("tEmP", "D:\\T"));
    EXPECT_EQ(env.get("TEMP"), "D:\\T");
    bool found = false;
    for (const auto& [name, value] : env.variables())
        if (name == "TEMP")
            found = value == "D:\\T";
    EXPECT_TRUE(found);

    EXPECT_TRUE(env.set("Temp", std::nullopt));
    EXPECT_FALSE(env.get("TEMP"));
    EXPECT_FALSE(env.set("", "x"));
    EXPECT_FALSE(env.set("A=B", "x"));
}
