#pragma once
#include "contacts/TContacts.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DesktopOpener;
class Dialogs;
class TIrcClient;
class Tfrm_IM;

// Private messages with contacts: one conversation window per contact, kept (hidden when closed)
// until exit, and the question about senders who are no contacts.
class InstantMessaging
{
public:
    struct Deps
    {
        std::vector<TContacts>& contactList;
        TIrcClient& irc;
        Dialogs& dialogs;
        DesktopOpener& desktop;
        // The per-user data folder, the only folder conversation pictures come from.
        std::string pictureFolder;
    };

    explicit InstantMessaging(Deps deps);
    ~InstantMessaging();
    InstantMessaging(const InstantMessaging&) = delete;
    InstantMessaging& operator=(const InstantMessaging&) = delete;

    // AddContact of the contact list: the new contact's index, or -1.
    void SetAddContact(std::function<int(const std::string& key)> addContact) { m_addContact = std::move(addContact); }
    // The chat session's IRCDisconnected, run when a send fails.
    void SetIrcDisconnected(std::function<void()> ircDisconnected) { m_ircDisconnected = std::move(ircDisconnected); }
    // The logged-in user's name, read whenever a window is shown.
    void SetUserName(std::function<std::string()> userName) { m_userName = std::move(userName); }
    // The current time for message headers; the system's long time format unless replaced.
    void SetTimeText(std::function<std::string()> timeText) { m_timeText = std::move(timeText); }
    // Called for every new window, before it is first shown (tests replace its colour picker).
    void SetWindowCreated(std::function<void(Tfrm_IM&)> created) { m_windowCreated = std::move(created); }

    // The context menu's "Send a Message to": opens the selected contact's window.
    void OpenConversation(const std::optional<std::string>& selectedNodeText);
    // The tree's double click: opens an on-line contact's window, tells about an off-line one.
    void MessageSelectedContact(const std::optional<std::string>& selectedNodeText);
    // The chat connection's OnMessage; senderAddress is the sender's user@host, channelMessage
    // false for a private message. A sender whose nick names another account than the one the
    // chat server vouches for (ChatIdentity.h) is not heard.
    void IRCMessage(const std::string& senderNick, const std::string& senderAddress, bool channelMessage,
                    const std::string& content);
    // The window's Send: adds the own lines and sends the input to the contact; says so in the
    // window when it cannot go out.
    void Send(Tfrm_IM& window);
    // The chat server knows no user of this nick: a message just sent to that contact went
    // nowhere (they left before it arrived), which their window then says.
    void IRCUndelivered(const std::string& nick);

    // Creates the contact's window when it has none and names it after the contact.
    Tfrm_IM& PrepareWindow(int contactIndex);
    // At exit: releases every conversation window.
    void ReleaseWindows();

    bool PromptOpen() const { return m_promptOpen; }
    void ResetPromptOpen() { m_promptOpen = false; }
    // Messages that arrived while the question was open and wait for its answer; beyond this
    // many, later ones are dropped.
    static constexpr size_t MaxWaitingMessages = 100;
    size_t WaitingMessages() const { return m_waiting.size(); }
    const std::string& IgnoreList() const { return m_ignoreList; }
    const std::string& MyName() const { return m_myName; }

private:
    struct WaitingMessage
    {
        std::string nick;
        std::string address;
        std::string content;
    };

    // One private message, its sender checked, to its contact's window (asking about a stranger).
    void Receive(const std::string& senderNick, const std::string& senderAddress, const std::string& content);
    int ContactOfSender(const std::string& senderNick) const;
    bool Ignored(const std::string& senderNick) const;
    int AskAboutStranger(const std::string& senderNick);
    std::string TimeText() const;

    Deps m_deps;
    std::function<int(const std::string&)> m_addContact;
    std::function<void()> m_ircDisconnected;
    std::function<std::string()> m_userName;
    std::function<std::string()> m_timeText;
    std::function<void(Tfrm_IM&)> m_windowCreated;
    std::vector<std::unique_ptr<Tfrm_IM>> m_windows;
    std::string m_myName;
    std::string m_ignoreList;
    bool m_promptOpen = false;
    std::deque<WaitingMessage> m_waiting;
};
