// Contact keys: the nick's parts, the stored list, and the contact a contacts-view node names.
#include "contacts/ContactKey.h"

#include "support/MemorySettings.h"

#include <gtest/gtest.h>

// The index is the run of digits after the marker, up to the comment's close. Having no digits, a
// letter, a minus sign, a number too long to hold or an unclosed comment gives -1, as does a node
// without the marker.
TEST(ContactIndexOfNode, IndexOrMinusOne)
{
    const struct
    {
        std::string text;
        int index;
    } rows[] = {
        {"<font><!-kim*^*3--><img src=\"idx:5\"> kim</font>", 3},
        {"<!-kim*^*12-->", 12},
        {"<!-i42--><font>Site</font>", -1},
        {"<!-kim*^*-->", -1},
        {"<!-kim*^*x1-->", -1},
        {"<!-kim*^*-5-->", -1},
        {"<!-kim*^*99999999999999-->", -1},
        {"<!-kim*^*3", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ContactIndexOfNode(row.text), row.index);
    }
}

// The id is what follows the last underscore, and the name what precedes it. When either side is
// empty, the id is -1 and the name is the whole key; spaces are kept as they are.
TEST(SplitNick, CutsAtTheLastUnderscore)
{
    const struct
    {
        std::string key;
        std::string id;
        std::string name;
    } rows[] = {
        {"player7_1234", "1234", "player7"},
        {"big_bob_88", "88", "big_bob"},
        {"kim", "-1", "kim"},
        {"_88", "-1", "_88"},
        {"a_", "-1", "a_"},
        {" a_1 ", "1 ", " a"},
        {"", "-1", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const TIMUsername parts = SplitNick(row.key);
        EXPECT_EQ(parts.UserId, row.id);
        EXPECT_EQ(parts.UserName, row.name);
    }
}

TEST(LoadContacts, KeysInOrderAndTheAlertSwitch)
{
    MemorySettings settings;
    // The empty entry is skipped, the spaces around kim_88 are trimmed, and a key without an id is
    // kept with id -1; the one entry already in the vector is replaced.
    settings.values["Contacts"] = "player7_1234;; kim_88 ;nobody;";
    std::vector<TContacts> contacts(1);
    EXPECT_TRUE(LoadContacts(settings, contacts));
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].UserName, "player7");
    EXPECT_EQ(contacts[0].UserId, "1234");
    EXPECT_EQ(contacts[1].UserName, "kim");
    EXPECT_EQ(contacts[1].UserId, "88");
    EXPECT_EQ(contacts[2].UserId, "-1");
    EXPECT_FALSE(contacts[0].Online);
    EXPECT_FALSE(contacts[0].Deleted);

    settings.values["ContactsAlert"] = "off";
    EXPECT_FALSE(LoadContacts(settings, contacts));
    settings.values.clear();
    EXPECT_TRUE(LoadContacts(settings, contacts));
    EXPECT_TRUE(contacts.empty());
}
