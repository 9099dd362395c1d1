/*
 * Drives the contacts' conversation windows. Each contact gets at most one window, created on
 * first need, owned by m_windows and pointed to by the contact's Conversation field. Outgoing text
 * is echoed locally and sent as a private message only when connected and the contact is on-line.
 * Incoming private messages from a vouched sender go to the contact's window, while an unknown
 * sender triggers a modal question that queues further messages until it is answered. Refused
 * senders are ignored for the rest of the session and receive a fixed reply.
 */
#include "contacts/InstantMessaging.h"

#include "chat/ChatIdentity.h"
#include "chat/IrcError.h"
#include "chat/TIrcClient.h"
#include "contacts/ContactKey.h"
#include "contacts/ConversationLines.h"
#include "contacts/Tfrm_IM.h"
#include "platform/Codec1252.h"
#include "platform/Dialogs.h"
#include "service/Text.h"

#include <QLocale>
#include <QTime>
#include <strings.h>

namespace {

constexpr const char* RefusalReply = "I am unable to accept your message at this time.";

bool SameNick(const std::string& a, const std::string& b)
{
    // Equal length is checked first, so strncasecmp compares whole nicks without regard to case.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

} // namespace

InstantMessaging::InstantMessaging(Deps deps) : m_deps(deps) {}

InstantMessaging::~InstantMessaging()
{
    ReleaseWindows();
}

Tfrm_IM& InstantMessaging::PrepareWindow(int contactIndex)
{
    // at throws for an index outside the list.
    TContacts& contact = m_deps.contactList.at(static_cast<size_t>(contactIndex));
    if (!contact.Conversation) {
        auto window = std::make_unique<Tfrm_IM>(m_deps.desktop, QString::fromStdString(m_deps.pictureFolder));
        window->OnSend = [this](Tfrm_IM& w) { Send(w); };
        window->OnFormShow = [this] {
            if (m_userName)
                m_myName = m_userName();
        };
        window->AddLine(ConversationLines::SecurityNotice());
        if (m_windowCreated)
            m_windowCreated(*window);
        // The contact keeps only a raw pointer; m_windows owns the window until ReleaseWindows.
        contact.Conversation = window.get();
        m_windows.push_back(std::move(window));
    }
    Tfrm_IM& window = *contact.Conversation;
    // Index and name are refreshed on each call, also for an existing window.
    window.ContactIndex = contactIndex;
    window.SetContactName(contact.UserName);
    return window;
}

void InstantMessaging::ReleaseWindows()
{
    // Pointers are dropped before the windows are destroyed, so no contact is left pointing at a
    // destroyed window.
    for (TContacts& contact : m_deps.contactList)
        contact.Conversation = nullptr;
    m_windows.clear();
    // The session is closing: messages still waiting for an answered question go too.
    m_waiting.clear();
}

void InstantMessaging::OpenConversation(const std::optional<std::string>& selectedNodeText)
{
    if (!selectedNodeText)
        return;
    const int k = ContactIndexOfNode(*selectedNodeText);
    if (k < 0 || k >= static_cast<int>(m_deps.contactList.size()))
        return;
    PrepareWindow(k).ShowToFront();
}

void InstantMessaging::MessageSelectedContact(const std::optional<std::string>& selectedNodeText)
{
    if (!selectedNodeText)
        return;
    const int k = ContactIndexOfNode(*selectedNodeText);
    if (k < 0 || k >= static_cast<int>(m_deps.contactList.size()))
        return;
    if (m_deps.contactList[static_cast<size_t>(k)].Online)
        OpenConversation(selectedNodeText);
    else
        m_deps.dialogs.Error("Sorry, this user is not on-line on Daubmate.");
}

void InstantMessaging::Send(Tfrm_IM& window)
{
    // The message is echoed before any check, so an unsent text stays visible, followed by a
    // disconnected or offline line.
    const std::string text = ConversationLines::OutgoingText(window.InputText());
    window.AddLine(ConversationLines::Header(m_myName, TimeText()));
    window.AddLine(ConversationLines::Body(window.MyColor, text));
    const int k = window.ContactIndex;
    if (k >= 0 && k < static_cast<int>(m_deps.contactList.size())) {
        const TContacts& contact = m_deps.contactList[static_cast<size_t>(k)];
        if (!m_deps.irc.Connected()) {
            // Nothing can go out while the chat is closed: a message that looked sent would be lost
            // without a word.
            window.AddLine(ConversationLines::Disconnected(window.MyColor));
        } else if (contact.Online) {
            try {
                m_deps.irc.SendPrivMsg(ContactNick(contact), text);
            } catch (const IrcError&) {
                window.AddLine(ConversationLines::Disconnected(window.MyColor));
                // The send failure is passed up so the session can react to the lost connection.
                if (m_ircDisconnected)
                    m_ircDisconnected();
            }
        } else {
            window.AddLine(ConversationLines::Offline(window.MyColor));
        }
    }
    // The input is cleared in every case, even when nothing went out.
    window.ClearInput();
    window.ScrollToEnd();
}

void InstantMessaging::IRCUndelivered(const std::string& nick)
{
    for (const TContacts& contact : m_deps.contactList) {
        // Only the first contact with an open window whose nick matches gets the line.
        if (contact.Conversation && SameNick(ContactNick(contact), nick)) {
            contact.Conversation->AddLine(ConversationLines::Offline(contact.Conversation->MyColor));
            contact.Conversation->ScrollToEnd();
            return;
        }
    }
}

void InstantMessaging::IRCMessage(const std::string& senderNick, const std::string& senderAddress, bool channelMessage,
                                  const std::string& content)
{
    if (channelMessage)
        return;
    // The question about a stranger is modal: chat lines keep arriving while it is open. Their
    // messages wait for the answer (none may open a second question meanwhile), then come in
    // order; each may in turn ask about its own sender.
    if (m_promptOpen) {
        // Past MaxWaitingMessages, further messages are dropped.
        if (m_waiting.size() < MaxWaitingMessages)
            m_waiting.push_back({senderNick, senderAddress, content});
        return;
    }
    Receive(senderNick, senderAddress, content);
    // A drained message may itself ask about a stranger; messages arriving during that question
    // queue again, and this loop drains them after it.
    while (!m_promptOpen && !m_waiting.empty()) {
        const WaitingMessage next = std::move(m_waiting.front());
        m_waiting.pop_front();
        Receive(next.nick, next.address, next.content);
    }
}

void InstantMessaging::Receive(const std::string& senderNick, const std::string& senderAddress,
                               const std::string& content)
{
    // Someone using another's nick would be shown, answered and added as that contact.
    if (!IsChatUserOf(senderAddress, SplitNick(senderNick).UserId))
        return;
    // ContactOfSender skips deleted contacts, so a deleted contact's message asks again, and
    // adding revives the entry.
    int k = ContactOfSender(senderNick);
    if (k < 0) {
        if (Ignored(senderNick))
            return;
        k = AskAboutStranger(senderNick);
        if (k < 0)
            return;
    }
    Tfrm_IM& window = PrepareWindow(k);
    window.AddLine(ConversationLines::Header(m_deps.contactList[static_cast<size_t>(k)].UserName, TimeText()));
    window.AddLine(ConversationLines::Body(window.ContactColor, content));
    window.ScrollToEnd();
    // A hidden window is shown and brought forward, and every message flashes it.
    if (window.isHidden())
        window.ShowToFront();
    window.Flash();
}

int InstantMessaging::ContactOfSender(const std::string& senderNick) const
{
    // For "ann_12" the id is "12"; a nick like "ann" gives "-1" and so no contact.
    const std::string userId = SplitNick(senderNick).UserId;
    // A nick without id must not match a stored key that had none either.
    if (userId == "-1" || userId.empty())
        return -1;
    for (size_t i = 0; i < m_deps.contactList.size(); ++i) {
        const TContacts& contact = m_deps.contactList[i];
        if (!contact.Deleted && contact.UserId == userId)
            return static_cast<int>(i);
    }
    return -1;
}

bool InstantMessaging::Ignored(const std::string& senderNick) const
{
    // m_ignoreList holds refused nicks, each followed by ";", compared without regard to case.
    for (const std::string& nick : SplitString(m_ignoreList, ';'))
        if (SameNick(nick, senderNick))
            return true;
    return false;
}

int InstantMessaging::AskAboutStranger(const std::string& senderNick)
{
    // While this is set, IRCMessage queues incoming messages instead of receiving them, since
    // Confirm runs modally and chat lines keep being dispatched.
    m_promptOpen = true;
    int k = -1;
    const bool add = m_deps.dialogs.Confirm(
        SplitNick(senderNick).UserName +
        " is trying to send you a message. Do you want to add him to your contact list? If you click on \"NO\", "
        "Daubmate will ignore all messages from this user.");
    if (add) {
        if (m_addContact)
            k = m_addContact(senderNick);
    } else {
        // Declining records the nick for this session only, and the sender gets a fixed refusal.
        m_ignoreList += senderNick + ";";
        try {
            m_deps.irc.SendPrivMsg(senderNick, RefusalReply);
        } catch (const IrcError&) {
            // Inside a dispatched chat line nobody can be told; the dead link shows at the next check.
        }
    }
    m_promptOpen = false;
    return k;
}

std::string InstantMessaging::TimeText() const
{
    if (m_timeText)
        return m_timeText();
    // The long format without the time zone name, which the headers have no room for.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Every 't' in the format is removed, the surrounding blanks are trimmed, and the result is
    // converted to code page 1252.
    format.remove('t');
    return QStringToCp1252(QLocale::system().toString(QTime::currentTime(), format.trimmed()));
}
