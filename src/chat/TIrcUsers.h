#pragma once
#include "chat/TIrcUser.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The registry of chat users, keyed by nick without regard to case. Entries are shared so that
// a holder (the dispatcher, an event handler) keeps a valid entry even after a handler deleted
// it from the registry; Release then leaves the registry alone.
class TIrcUsers
{
public:
    using Entry = std::shared_ptr<TIrcUser>;

    // Raises the count of the nick's entry (taking a new, non-empty address) or appends a new
    // entry with count 1.
    Entry Acquire(const std::string& nick, const std::string& address);
    // Lowers the count and removes the entry at 0; an entry no longer in the registry is ignored.
    void Release(const Entry& entry);
    // Index of the nick's entry, or -1.
    int FindNick(const std::string& nick) const;
    // Removes the entry whatever its count.
    void DeleteAt(int index);
    void Clear();

    int Count() const { return static_cast<int>(m_entries.size()); }
    const TIrcUser& At(int index) const { return *m_entries.at(static_cast<size_t>(index)); }
    const Entry& EntryAt(int index) const { return m_entries.at(static_cast<size_t>(index)); }
    // The nick's entry, or null.
    Entry Find(const std::string& nick) const;
    // Gives an entry a new nick (the user changed it), keeping its place and count.
    void Rename(const Entry& entry, const std::string& nick);

private:
    // Folded nick -> index into m_entries, so that a large channel does not make every line a
    // linear search. Removal moves the last entry into the gap: the order of entries carries no
    // meaning, and a crowded channel's parts stay cheap.
    size_t* Slot(const std::string& nick);
    const size_t* Slot(const std::string& nick) const;
    void EraseAt(size_t index);

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};
