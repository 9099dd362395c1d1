// The whole client when its chat server goes away: the real service, ngircd checking chat tokens
// through PAM, the main window logged in as demo with bingofan as its contact, and bingofan's own
// chat session on the same server.
#include "RealClient.h"
#include "app/SettingsStore.h"
#include "app/Tfrm_Main.h"
#include "chat/ChatTestClient.h"
#include "chat/IrcServerProcess.h"
#include "chat/ScriptedIrcPeer.h"
#include "contacts/ConversationLines.h"
#include "contacts/Tfrm_IM.h"
#include "markup/TMarkupListBox.h"
#include "markup/TMarkupTreeView.h"
#include "support/ServerProcess.h"

#include <QAction>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

struct ChatFaults : ::testing::Test, RealClient
{
    void SetUp() override
    {
        if (!chat.Unavailable().empty())
            GTEST_SKIP() << "PAM cannot be set up here: " << chat.Unavailable();
        ASSERT_TRUE(chat.Ready()) << chat.Log();
        std::ofstream(keyFolder.File("key")) << key << "\n";
        std::filesystem::permissions(keyFolder.File("key"), std::filesystem::perms::owner_read);
        service.emplace(DaubmateServerProgram(),
                        std::vector<std::string>{"--chat-token-key-file", keyFolder.File("key"), "--chat-host",
                                                 "127.0.0.1", "--chat-port", std::to_string(chat.Port())});
        ASSERT_TRUE(service->Started()) << service->Error();
        ASSERT_TRUE(WriteStoredLogin(settings, "demo", "demo123"));
        ASSERT_TRUE(settings.WriteValue("Contacts", "bingofan_2;"));
        window = Start(service->Host());
        ASSERT_EQ(window->Session().UserId, "1");
        bob.Start(chat);
        ASSERT_TRUE(SpinUntil([&] { return BobOnline(); })) << chat.Log();
    }

    bool BobOnline() { return window->ContactList().at(0).Online; }

    // The conversation with bob, opened as the user does: a double click in the contacts view.
    Tfrm_IM& OpenConversation()
    {
        window->tb_ContactClick();
        for (QTreeWidgetItemIterator it(&window->Tree()); *it; ++it) {
            if (TMarkupTreeView::NodeText(*it).find("bingofan*^*0") != std::string::npos)
                window->Tree().setCurrentItem(*it);
        }
        window->Tree().OnDblClick(window->Tree());
        return *window->ContactList().at(0).Conversation;
    }

    static std::string Say(Tfrm_IM& conversation, const std::string& text)
    {
        conversation.SetInputText(text);
        conversation.btn_sendClick();
        return conversation.msgBox->Item(conversation.msgBox->Count() - 1);
    }

    // The chat server goes and comes back; bob's client reconnects on its own menu item.
    void RestartTheChatServer(const std::function<void()>& whileDown = {})
    {
        chat.Kill();
        ASSERT_TRUE(SpinUntil([&] { return !BobOnline() && bob.Disconnects > 0; }));
        if (whileDown)
            whileDown();
        chat.Start();
        ASSERT_TRUE(chat.Ready()) << chat.Log();
        bob.Session.ReconnectClick();
    }

    const std::string key = "key-" + IrcServerProcess::RandomPassword();
    IrcServerProcess chat{IrcServerProcess::TokenKey{key}};
    TempDir keyFolder;
    std::optional<ServerProcess> service;
    std::unique_ptr<Tfrm_Main> window;
    ChatTestClient bob{"bingofan_2"};
};

// Whichever view is shown, every contact goes off-line with the chat, a message typed then says
// it cannot go out, and File > Reconnect makes the presence whole again.
TEST_F(ChatFaults, ServerRestartTakesEveryoneOffLineUntilReconnect)
{
    Tfrm_IM& conversation = OpenConversation();
    window->tb_SitesClick();
    RestartTheChatServer([&] {
        EXPECT_EQ(window->Chat().ChatServerStatus(), "Disconnected");
        EXPECT_EQ(Say(conversation, "are you there?"), ConversationLines::Disconnected(ImBlue));
        window->tb_ContactClick();
        OpenConversation();
        EXPECT_EQ(dialogs.Seen().back().text, "Sorry, this user is not on-line on Daubmate.");
        window->tb_SitesClick();
    });
    EXPECT_FALSE(BobOnline()) << "the client does not reconnect by itself";
    window->findChild<QAction*>(QStringLiteral("Reconnect"))->trigger();
    ASSERT_TRUE(SpinUntil([&] { return BobOnline(); }, 20000)) << chat.Log();
    EXPECT_EQ(Say(conversation, "back again"), ConversationLines::Body(ImBlue, "back again"));
    ASSERT_TRUE(SpinUntil([&] { return !bob.Messages.empty(); }));
    EXPECT_EQ(bob.Messages, std::vector<std::string>{"demo_1: back again"});
}

// A client left running past its chat token's expiry: the chat server refuses the token at
// Reconnect, and the client logs in again for a fresh one.
TEST_F(ChatFaults, AnExpiredTokenIsRenewedAtReconnect)
{
    const std::string expired = chat.ExpiredTokenFor("1");
    RestartTheChatServer([&] {
        // What the client holds now; the server is down, so nothing is tried with it yet.
        window->Chat().StartChat("127.0.0.1", std::to_string(chat.Port()), expired, "demo", "1");
        window->Session().IRCPassword = expired;
    });
    window->findChild<QAction*>(QStringLiteral("Reconnect"))->trigger();
    ASSERT_TRUE(SpinUntil([&] { return BobOnline(); }, 20000)) << chat.Log();
    EXPECT_NE(window->Session().IRCPassword, expired);
    EXPECT_TRUE(SpinUntil([&] { return bob.Sees("demo_1"); }));
}

} // namespace
