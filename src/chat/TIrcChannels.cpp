/*
 * Holds the joined channels as shared records in a list that is searched in order by
 * case-insensitive name.
 */
#include "chat/TIrcChannels.h"

#include "chat/IrcLine.h"

#include <algorithm>

TIrcChannels::Record TIrcChannels::Add(const std::string& name)
{
    // Removing first keeps at most one record per name; a replaced record stays valid for anyone
    // still holding its pointer.
    Remove(name);
    m_channels.push_back(std::make_shared<TIrcChannel>(name));
    return m_channels.back();
}

TIrcChannels::Record TIrcChannels::Find(const std::string& name) const
{
    for (const Record& channel : m_channels) {
        if (IrcEqual(channel->Name, name))
            return channel;
    }
    return nullptr;
}

void TIrcChannels::Remove(const std::string& name)
{
    std::erase_if(m_channels, [&](const Record& channel) { return IrcEqual(channel->Name, name); });
}
