// Conversations between two clients on a real ngircd.
#include "chat/ChatSession.h"
#include "chat/IrcServerProcess.h"
#include "chat/ScriptedIrcPeer.h"
#include "contacts/ConversationLines.h"
#include "contacts/InstantMessaging.h"
#include "contacts/Tfrm_IM.h"
#include "markup/TMarkupListBox.h"
#include "platform/DesktopOpener.h"
#include "platform/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <random>

namespace {

class NoDesktop : public DesktopOpener
{
public:
    bool Open(const std::string&) override { return true; }
};

// One client wired as the main window wires it, with its contact list and conversations.
struct Client
{
    Client(std::string userName, std::string userId, std::vector<TContacts> contactList)
        : UserName(std::move(userName)), UserId(std::move(userId)), Contacts(std::move(contactList))
    {
        TIrcClient& irc = Session.IRC();
        irc.OnMessage = [this](const TIrcUser& user, const TIrcChannel* channel, const std::string& text) {
            Received.push_back(user.Nick + ": " + text);
            Messaging.IRCMessage(user.Nick, user.Address, channel != nullptr, text);
        };
        Messaging.SetUserName([this] { return UserName; });
        Messaging.SetIrcDisconnected([this] { Session.IRCDisconnected(); });
    }

    void Start(const IrcServerProcess& server)
    {
        Session.StartChat("127.0.0.1", std::to_string(server.Port()), server.PasswordFor(UserId), UserName, UserId);
    }

    // Joined, so registered: a message to a nick the server does not know yet is lost.
    bool InChannel()
    {
        const TIrcChannels::Record channel = Session.IRC().Channels().Find(ChatSession::Channel);
        return channel && channel->Joined;
    }

    std::string UserName;
    std::string UserId;
    std::vector<TContacts> Contacts;
    ScriptedDialogs Dialogs;
    NoDesktop Desktop;
    ChatSession Session{{[] { return false; }, [] { return true; }, [] {}, [](int) {}, {}, {}, {}}};
    InstantMessaging Messaging{{Contacts, Session.IRC(), Dialogs, Desktop, {}}};
    std::vector<std::string> Received;
};

TEST(ConversationNgircd, ContactsTalkAndAStrangerIsRefused)
{
    // Messages count only from senders the chat server vouches for: it has to check identities.
    IrcServerProcess server(IrcServerProcess::TokenKey{"key-" + IrcServerProcess::RandomPassword()});
    if (!server.Unavailable().empty())
        GTEST_SKIP() << "PAM cannot be set up here: " << server.Unavailable();
    ASSERT_TRUE(server.Ready()) << server.Log();
    Client alice("alice", "1", {{"2", "bob", true, false, nullptr}});
    Client bob("bob", "2", {{"1", "alice", true, false, nullptr}});
    Client eve("eve", "3", {});
    for (Client* client : {&alice, &bob, &eve})
        client->Start(server);
    ASSERT_TRUE(SpinUntil([&] { return alice.InChannel() && bob.InChannel() && eve.InChannel(); }));

    // A contact's message opens the window on the other side.
    alice.Messaging.OpenConversation("<!-bob*^*0-->");
    Tfrm_IM& aliceWindow = *alice.Contacts[0].Conversation;
    aliceWindow.SetInputText("hello <b>bob</b>");
    aliceWindow.btn_sendClick();
    ASSERT_TRUE(SpinUntil([&] { return bob.Contacts[0].Conversation != nullptr; }));
    const TMarkupListBox& bobLines = *bob.Contacts[0].Conversation->msgBox;
    ASSERT_EQ(bobLines.Count(), 3);
    EXPECT_EQ(bobLines.Item(2), ConversationLines::Body(ImGreen, "hello <b>bob</b>"));
    EXPECT_TRUE(bob.Contacts[0].Conversation->isVisible());

    // A stranger is asked about, refused and answered once.
    bob.Dialogs.QueueAnswer(false);
    eve.Session.IRC().SendPrivMsg("bob_2", "psst");
    ASSERT_TRUE(SpinUntil([&] { return !eve.Received.empty(); }));
    EXPECT_EQ(eve.Received, std::vector<std::string>{"bob_2: I am unable to accept your message at this time."});
    EXPECT_EQ(bob.Dialogs.Texts().size(), 1u);
    EXPECT_EQ(bob.Messaging.IgnoreList(), "eve_3;");

    // Eve, being no contact of hers either, is asked about by alice: Yes adds her.
    alice.Messaging.SetAddContact([&](const std::string& key) {
        alice.Contacts.push_back({"3", key.substr(0, key.rfind('_')), true, false, nullptr});
        return static_cast<int>(alice.Contacts.size()) - 1;
    });
    alice.Dialogs.QueueAnswer(true);
    eve.Session.IRC().SendPrivMsg("alice_1", "hi alice");
    ASSERT_TRUE(SpinUntil([&] { return alice.Contacts.size() == 2 && alice.Contacts[1].Conversation; }));
    EXPECT_EQ(alice.Contacts[1].Conversation->msgBox->Item(2), ConversationLines::Body(ImGreen, "hi alice"));
    EXPECT_TRUE(eve.Received.size() == 1u);
}

} // namespace
