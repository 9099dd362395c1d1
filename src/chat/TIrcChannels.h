#pragma once
#include "chat/TIrcChannel.h"

#include <memory>
#include <string>
#include <vector>

// The channels the client has joined. Records are shared so that an event handler holding one
// keeps it valid even when a nested line removes it from the list.
class TIrcChannels
{
public:
    using Record = std::shared_ptr<TIrcChannel>;

    // Adds a record with this name, replacing one of the same name (names compare without case).
    Record Add(const std::string& name);
    // The named record, or null.
    Record Find(const std::string& name) const;
    void Remove(const std::string& name);
    void Clear() { m_channels.clear(); }

    int Count() const { return static_cast<int>(m_channels.size()); }
    const Record& At(int index) const { return m_channels.at(static_cast<size_t>(index)); }

private:
    std::vector<Record> m_channels;
};
