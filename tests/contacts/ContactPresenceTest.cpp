/*
 * Tests ContactPresence against a real TIrcUsers and a contact list, counting redraw callbacks. A
 * join marks a contact online only when the user field of the address matches the nick's id, and a
 * part takes the user out entirely.
 */
#include "contacts/ContactPresence.h"

#include "chat/TIrcUsers.h"

#include <gtest/gtest.h>

namespace {
struct Presence : ::testing::Test
{
    TIrcUsers users;
    std::vector<TContacts> contacts{{"2", "bob"}, {"12", "carol"}, {"12", "carol-again"}, {"-1", "broken"}};
    int redraws = 0;
    ContactPresence presence{users, contacts, [this] { ++redraws; }};
};

TEST_F(Presence, JoinKeepsTheJoinerAndMarksTheFirstContactTheServerVouchesFor)
{
    struct Row
    {
        const char* name;
        const char* nick;
        const char* address;
        int contact;
    };
    // Only a user field equal to the nick's id counts, so 7, ~2 or an empty address leave bob
    // offline; of the two contacts with id 12, only the first is marked.
    const Row rows[] = {
        {"someone else under bob's nick", "Bob_2", "7@h", -1},
        {"bob unchecked by the server", "Bob_2", "~2@h", -1},
        {"bob without user field", "Bob_2", "", -1},
        {"id 2", "Bob_2", "2@h", 0},
        {"id 12, not 2", "carol_12", "12@h", 1}, // the first of two contacts with id 12
        {"case of the name is not compared", "CAROL_12", "12@h", 1},
        {"no contact", "stranger_7", "7@h", -1},
        {"no underscore", "bob2", "2@h", -1},
        {"no id", "broken_-1", "-1@h", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(presence.IRCJoin(row.nick, row.address), row.contact);
        EXPECT_GE(users.FindNick(row.nick), 0);
    }
    EXPECT_TRUE(contacts[0].Online && contacts[1].Online);
    EXPECT_FALSE(contacts[2].Online);
    // Each of the three joins that found a contact redraws, including the repeated one for carol.
    EXPECT_EQ(redraws, 3);
}

TEST_F(Presence, PartOrQuitRemovesTheUserWhateverItsCount)
{
    users.Acquire("bob_2", "2@h");
    users.Acquire("bob_2", "2@h");
    presence.IRCJoin("bob_2", "2@h");
    EXPECT_EQ(presence.IRCPart("bob_2x", "2@h"), -1) << "another nick";
    EXPECT_EQ(presence.IRCPart("BOB_2", "9@h"), -1) << "someone else under that nick cannot sign bob off";
    EXPECT_TRUE(contacts[0].Online);
    presence.IRCJoin("bob_2", "2@h");
    EXPECT_EQ(presence.IRCPart("BOB_2", "2@h"), 0);
    EXPECT_EQ(users.FindNick("bob_2"), -1);
    EXPECT_FALSE(contacts[0].Online);
    EXPECT_EQ(presence.IRCPart("nobody_9", "9@h"), -1); // unknown nick: nothing to remove, no redraw
    // One redraw for each of the two joins and one for the part that signed bob off.
    EXPECT_EQ(redraws, 3);
}
} // namespace
