/*
 * Tests ContactBook over in-memory settings, a contact vector and scripted dialogs. It covers
 * adding by key or through a pick callback, deleting after a confirmation, the alert switch, and
 * the stored "Contacts" string of semicolon-terminated keys. The fixture counts tree rebuilds and
 * reports a contact present only for the one nick and id pair a test sets.
 */
#include "contacts/ContactBook.h"

#include "contacts/ContactKey.h"
#include "platform/ScriptedDialogs.h"
#include "sites/NodeTag.h"
#include "support/MemorySettings.h"

#include <gtest/gtest.h>

namespace {

struct ContactBookFixture : ::testing::Test
{
    ContactBookFixture()
    {
        book.SetRebuildTree([this] { ++rebuilds; });
        book.SetContactPresent([this](const std::string& nick, const std::string& userId) {
            return nick == presentNick && userId == presentId;
        });
    }

    // Seeds the stored string, reads it into the list, and forgets those writes, so later checks
    // see only the book's own.
    void Load(const std::string& contacts)
    {
        settings.values["Contacts"] = contacts;
        LoadContacts(settings, contactList);
        settings.writes.clear();
    }

    MemorySettings settings;
    std::vector<TContacts> contactList;
    ScriptedDialogs dialogs;
    // Declared after the members it takes, so those are constructed first.
    ContactBook book{settings, contactList, dialogs};
    std::string presentNick;
    std::string presentId;
    int rebuilds = 0;
};

std::string Node(int index)
{
    return "<!-x*^*" + std::to_string(index) + "-->";
}

TEST_F(ContactBookFixture, AddContactStoresNewIdsOnceAndRevivesDeletedOnes)
{
    Load("player7_1234;");
    struct Row
    {
        const char* name;
        std::string key;
        int index;
        std::string stored;
    };
    // Rows run in order on the same book. kim_88 becomes entry 1. Player7_1234 differs from the
    // stored key only in case and gives the existing 0. A key with no id, an empty id or a
    // semicolon gives -1 and leaves the string unchanged.
    const Row rows[] = {
        {"new key appended", "kim_88", 1, "player7_1234;kim_88;"},
        {"known id writes nothing", "Player7_1234", 0, "player7_1234;kim_88;"},
        {"key without id adds nothing", "kim", -1, "player7_1234;kim_88;"},
        {"empty id adds nothing", "kim_", -1, "player7_1234;kim_88;"},
        {"a separator in the key adds nothing", "a;b_5", -1, "player7_1234;kim_88;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(book.AddContact(row.key), row.index);
        EXPECT_EQ(settings.values["Contacts"], row.stored);
    }
    // Only kim_88 joined the list, split at its underscore into name and id.
    ASSERT_EQ(contactList.size(), 2u);
    EXPECT_EQ(contactList[1].UserName, "kim");
    EXPECT_EQ(contactList[1].UserId, "88");
    // Only the adds that produced a contact rebuild the tree.
    EXPECT_EQ(rebuilds, 2);
}

TEST_F(ContactBookFixture, AddWithoutKeyUsesTheSearchDialogAndMarksPresentNicks)
{
    Load("");
    std::string picked = "Bob_7";
    // An empty key makes AddContact take the key from this callback; an empty pick counts as a
    // cancel.
    book.SetPickKey([&] { return picked; });
    // Matches the picked key's nick and id, so the new contact comes back Online.
    presentNick = "Bob_7";
    presentId = "7";
    EXPECT_EQ(book.AddContact(""), 0);
    EXPECT_TRUE(contactList[0].Online);
    EXPECT_EQ(settings.values["Contacts"], "Bob_7;");

    picked = ""; // cancelled
    EXPECT_EQ(book.AddContact(""), -1);
    EXPECT_EQ(contactList.size(), 1u);
}

TEST_F(ContactBookFixture, DeleteRemovesTheEntryAndKeepsOtherKeysAsWritten)
{
    Load("Player7_1234;Kim_88;zed_188;");
    // Node(1) names Kim, so the confirmation quotes the name part and only Kim_88 leaves the
    // string. The entry stays in the list, marked Deleted, so the other indexes keep.
    dialogs.QueueAnswer(true);
    book.DeleteContact(Node(1));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Do you really want to delete \"Kim\" from your list?"});
    EXPECT_EQ(settings.values["Contacts"], "Player7_1234;zed_188;");
    EXPECT_TRUE(contactList[1].Deleted);
    EXPECT_EQ(rebuilds, 1);

    // Added again in the same run: the same entry, shown again, stored again.
    EXPECT_EQ(book.AddContact("Kim_88"), 1);
    EXPECT_FALSE(contactList[1].Deleted);
    EXPECT_EQ(contactList.size(), 3u);
    // The key goes to the end, after zed_188, and no fourth entry is made.
    EXPECT_EQ(settings.values["Contacts"], "Player7_1234;zed_188;Kim_88;");
}

TEST_F(ContactBookFixture, DeleteCases)
{
    struct Row
    {
        const char* name;
        std::optional<std::string> node;
        bool answer;
        std::vector<std::string> texts;
        std::string stored;
        bool deleted;
    };
    // A missing node shows nothing. A node with no contact index shows the no-Buddy message. No
    // leaves the string as it was.
    const Row rows[] = {
        {"no node selected", std::nullopt, true, {}, "a_1;b_2;", false},
        {"site node", "<b>Bingo</b>", true, {"There is no Buddy selected!"}, "a_1;b_2;", false},
        {"answered No", Node(0), false, {"Do you really want to delete \"a\" from your list?"}, "a_1;b_2;", false},
        {"first entry", Node(0), true, {"Do you really want to delete \"a\" from your list?"}, "b_2;", true},
        {"last entry", Node(1), true, {"Do you really want to delete \"b\" from your list?"}, "a_1;", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        contactList.clear();
        dialogs.Clear();
        Load("a_1;b_2;");
        // The book asks only when the node names a contact, so an answer is queued only then.
        const int k = row.node ? ContactIndexOfNode(*row.node) : -1;
        if (k >= 0)
            dialogs.QueueAnswer(row.answer);
        book.DeleteContact(row.node);
        EXPECT_EQ(dialogs.Texts(), row.texts);
        EXPECT_EQ(settings.values["Contacts"], row.stored);
        if (k >= 0) {
            EXPECT_EQ(contactList[static_cast<size_t>(k)].Deleted, row.deleted);
        }
    }
}

TEST(RemoveContactKey, FindsTheIdWithoutRegardToCase)
{
    struct Row
    {
        const char* name;
        std::string contacts;
        std::string id;
        std::string expected;
    };
    // The id after each key's last underscore must equal the given id whole, with letters compared
    // without case. Id 2 skips a_12, and x_y_5 matches 5.
    const Row rows[] = {
        {"middle", "a_1;b_2;c_3;", "2", "a_1;c_3;"},
        {"longer id is not matched", "a_12;b_2;", "2", "a_12;"},
        {"absent", "a_1;", "9", "a_1;"},
        {"letters in the id", "Kim_AB;", "ab", ""},
        {"name with underscores", "x_y_5;z_6;", "5", "z_6;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RemoveContactKey(row.contacts, row.id), row.expected);
    }
}

TEST_F(ContactBookFixture, BuddyAlertClickFlipsAndStores)
{
    // Takes the current state and returns the new one: true turns the alert off and stores off,
    // and false turns it back on, after which LoadContacts returns true.
    EXPECT_FALSE(book.BuddyAlertClick(true));
    EXPECT_EQ(settings.values["ContactsAlert"], "off");
    EXPECT_TRUE(book.BuddyAlertClick(false));
    EXPECT_EQ(settings.values["ContactsAlert"], "");
    EXPECT_TRUE(LoadContacts(settings, contactList));
}

} // namespace
