/*
 * Keeps users as shared entries in a vector, with a map from case-folded nick to vector index, and
 * each entry counts its holders. Acquire and Release pair up: the first Acquire of a nick appends
 * an entry, and the Release that brings the count to zero swap-removes it. Release and Rename act
 * only when the given entry is still the one registered under its nick, so an entry held past
 * Clear, DeleteAt or a rename clash changes nothing.
 */
#include "chat/TIrcUsers.h"

#include "chat/IrcLine.h"

size_t* TIrcUsers::Slot(const std::string& nick)
{
    const auto found = m_index.find(IrcFold(nick));
    return found == m_index.end() ? nullptr : &found->second;
}

const size_t* TIrcUsers::Slot(const std::string& nick) const
{
    const auto found = m_index.find(IrcFold(nick));
    return found == m_index.end() ? nullptr : &found->second;
}

TIrcUsers::Entry TIrcUsers::Acquire(const std::string& nick, const std::string& address)
{
    if (const size_t* slot = Slot(nick)) {
        const Entry& entry = m_entries[*slot];
        // An empty address, as NAMES replies give, never overwrites a known one.
        if (!address.empty() && address != entry->Address)
            entry->Address = address;
        ++entry->RefCount;
        return entry;
    }
    auto entry = std::make_shared<TIrcUser>();
    entry->Nick = nick;
    entry->Address = address;
    entry->RefCount = 1;
    m_index.emplace(IrcFold(nick), m_entries.size());
    m_entries.push_back(entry);
    return entry;
}

void TIrcUsers::Release(const Entry& entry)
{
    if (!entry)
        return;
    const size_t* slot = Slot(entry->Nick);
    // Checked by identity: after Clear and a new Acquire of the same nick, releasing the old entry
    // must not lower the new entry's count.
    if (slot == nullptr || m_entries[*slot] != entry)
        return;
    if (--entry->RefCount <= 0)
        EraseAt(*slot);
}

int TIrcUsers::FindNick(const std::string& nick) const
{
    const size_t* slot = Slot(nick);
    return slot == nullptr ? -1 : static_cast<int>(*slot);
}

void TIrcUsers::DeleteAt(int index)
{
    if (index >= 0 && index < Count())
        EraseAt(static_cast<size_t>(index));
}

void TIrcUsers::Clear()
{
    m_entries.clear();
    m_index.clear();
}

TIrcUsers::Entry TIrcUsers::Find(const std::string& nick) const
{
    const size_t* slot = Slot(nick);
    return slot == nullptr ? nullptr : m_entries[*slot];
}

void TIrcUsers::Rename(const Entry& entry, const std::string& nick)
{
    const size_t* slot = Slot(entry->Nick);
    if (slot == nullptr || m_entries[*slot] != entry)
        return;
    // A change of case alone keeps the index and only updates the spelling.
    if (IrcFold(nick) != IrcFold(entry->Nick)) {
        // The server says the new nick now belongs to this user: an older entry under it is stale.
        if (const size_t* clash = Slot(nick))
            EraseAt(*clash);
        // Looked up again because erasing the clash may have moved this entry into the gap.
        const size_t index = *Slot(entry->Nick);
        m_index.erase(IrcFold(entry->Nick));
        m_index.emplace(IrcFold(nick), index);
    }
    entry->Nick = nick;
}

void TIrcUsers::EraseAt(size_t index)
{
    m_index.erase(IrcFold(m_entries[index]->Nick));
    // For example, with entries [a, b, c], erasing index 0 moves c to 0 and repoints its index,
    // giving [c, b].
    if (index + 1 != m_entries.size()) {
        m_entries[index] = std::move(m_entries.back());
        m_index[IrcFold(m_entries[index]->Nick)] = index;
    }
    m_entries.pop_back();
}
