#include "chat/TIrcChannel.h"

#include "chat/IrcLine.h"

#include <algorithm>

bool TIrcChannel::HasName(const std::string& nick) const
{
    return m_folded.count(IrcFold(nick)) != 0;
}

bool TIrcChannel::AddName(const Member& member)
{
    if (!m_folded.insert(IrcFold(member.Nick)).second)
        return false;
    m_names.push_back(member);
    return true;
}

void TIrcChannel::RemoveName(const std::string& nick)
{
    if (m_folded.erase(IrcFold(nick)) == 0)
        return;
    const auto at =
        std::find_if(m_names.begin(), m_names.end(), [&](const Member& member) { return IrcEqual(member.Nick, nick); });
    if (at != m_names.end())
        m_names.erase(at);
}

void TIrcChannel::RenameName(const std::string& oldNick, const std::string& newNick)
{
    if (m_folded.count(IrcFold(oldNick)) == 0)
        return;
    const auto at = std::find_if(m_names.begin(), m_names.end(),
                                 [&](const Member& member) { return IrcEqual(member.Nick, oldNick); });
    Member member = *at;
    member.Nick = newNick;
    RemoveName(oldNick);
    RemoveName(newNick);
    AddName(member);
}
