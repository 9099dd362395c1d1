#include "chat/TIrcUsers.h"

#include "chat/IrcLine.h"

#include <algorithm>

TIrcUsers::Entry TIrcUsers::Acquire(const std::string& nick, const std::string& address)
{
    const auto found = m_byNick.find(IrcFold(nick));
    if (found != m_byNick.end()) {
        TIrcUser& user = *found->second;
        if (!address.empty() && address != user.Address)
            user.Address = address;
        ++user.RefCount;
        return found->second;
    }
    auto entry = std::make_shared<TIrcUser>();
    entry->Nick = nick;
    entry->Address = address;
    entry->RefCount = 1;
    m_entries.push_back(entry);
    m_byNick.emplace(IrcFold(nick), entry);
    return entry;
}

void TIrcUsers::Release(const Entry& entry)
{
    if (!entry)
        return;
    const auto found = m_byNick.find(IrcFold(entry->Nick));
    if (found == m_byNick.end() || found->second != entry)
        return;
    if (--entry->RefCount <= 0)
        Remove(entry);
}

int TIrcUsers::FindNick(const std::string& nick) const
{
    const auto found = m_byNick.find(IrcFold(nick));
    if (found == m_byNick.end())
        return -1;
    const auto at = std::find(m_entries.begin(), m_entries.end(), found->second);
    return static_cast<int>(at - m_entries.begin());
}

void TIrcUsers::DeleteAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    const Entry entry = m_entries[static_cast<size_t>(index)];
    m_byNick.erase(IrcFold(entry->Nick));
    m_entries.erase(m_entries.begin() + index);
}

void TIrcUsers::Clear()
{
    m_entries.clear();
    m_byNick.clear();
}

TIrcUsers::Entry TIrcUsers::Find(const std::string& nick) const
{
    const auto found = m_byNick.find(IrcFold(nick));
    return found == m_byNick.end() ? nullptr : found->second;
}

void TIrcUsers::Rename(const Entry& entry, const std::string& nick)
{
    const auto found = m_byNick.find(IrcFold(entry->Nick));
    if (found == m_byNick.end() || found->second != entry)
        return;
    m_byNick.erase(found);
    // Another entry already holding the new nick would be shadowed; the renamed one replaces it
    // in the lookup, as the server says this nick now belongs to the renamed user.
    const auto clash = m_byNick.find(IrcFold(nick));
    if (clash != m_byNick.end()) {
        m_entries.erase(std::find(m_entries.begin(), m_entries.end(), clash->second));
        m_byNick.erase(clash);
    }
    entry->Nick = nick;
    m_byNick.emplace(IrcFold(nick), entry);
}

void TIrcUsers::Remove(const Entry& entry)
{
    m_byNick.erase(IrcFold(entry->Nick));
    // Short-lived entries (senders outside every channel) sit at the end: search from there.
    const auto at = std::find(m_entries.rbegin(), m_entries.rend(), entry);
    if (at != m_entries.rend())
        m_entries.erase(std::next(at).base());
}
