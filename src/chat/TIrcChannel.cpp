/*
 * Indexes a channel's members by folded nick, so lookups ignore ASCII case; removal moves the last
 * member into the gap.
 */
#include "chat/TIrcChannel.h"

#include "chat/IrcLine.h"

bool TIrcChannel::HasName(const std::string& nick) const
{
    return m_index.count(IrcFold(nick)) != 0;
}

bool TIrcChannel::AddName(const Member& member)
{
    if (!m_index.emplace(IrcFold(member.Nick), m_names.size()).second)
        return false;
    m_names.push_back(member);
    return true;
}

void TIrcChannel::RemoveName(const std::string& nick)
{
    const auto found = m_index.find(IrcFold(nick));
    if (found == m_index.end())
        return;
    const size_t index = found->second;
    m_index.erase(found);
    if (index + 1 != m_names.size()) {
        m_names[index] = std::move(m_names.back());
        // The moved member's index entry is pointed at its new slot.
        m_index[IrcFold(m_names[index].Nick)] = index;
    }
    m_names.pop_back();
}

void TIrcChannel::RenameName(const std::string& oldNick, const std::string& newNick)
{
    const auto found = m_index.find(IrcFold(oldNick));
    if (found == m_index.end())
        return;
    Member member = m_names[found->second];
    member.Nick = newNick;
    RemoveName(oldNick);
    // Removing newNick first drops any other member already holding it, so AddName cannot refuse
    // the renamed one.
    RemoveName(newNick);
    AddName(member);
}
