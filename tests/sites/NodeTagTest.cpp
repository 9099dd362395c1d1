// Reading node identities back from node texts.
#include "sites/NodeTag.h"

#include <gtest/gtest.h>

// A text of the form "<!-" kind ID "-->" gives the kind letter in lower case and the ID with its
// case kept. Text without the tag, an unterminated tag or "<!-->" gives kind 0 and an empty ID,
// while "<!-i-->" gives kind 'i' with an empty ID.
TEST(ReadNodeTag, KindAndId)
{
    const struct
    {
        const char* name;
        std::string text;
        char kind;
        std::string id;
    } rows[] = {
        {"site node", "<!-i42--><font>Name</font>", 'i', "42"},
        {"check box", "<!-j42-->Jackpot Alert", 'j', "42"},
        {"ID keeps its capitals", "<!-sAB7-->Special Event Alert", 's', "AB7"},
        {"kind letter in capitals", "<!-IX1-->x", 'i', "X1"},
        {"no tag: section", "<font><b>Top 10</b></font>", 0, ""},
        {"no tag: link line", "<a href=\"l3:4\">Browse</a>", 0, ""},
        {"empty ID", "<!-i-->x", 'i', ""},
        {"unterminated", "<!-i42 text", 0, ""},
        {"too short", "<!-->", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const NodeTag tag = ReadNodeTag(row.text);
        EXPECT_EQ(tag.Kind, row.kind);
        EXPECT_EQ(tag.ID, row.id);
    }
}
