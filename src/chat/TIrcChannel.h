#pragma once
#include <string>
#include <unordered_map>
#include <vector>

// One channel the client joined, with its member list as the server reported it.
class TIrcChannel
{
public:
    struct Member
    {
        std::string Nick;
        bool Operator = false;
        bool Voice = false;
    };

    explicit TIrcChannel(std::string name) : Name(std::move(name)) {}

    std::string Name;
    bool Joined = false;

    const std::vector<Member>& Names() const { return m_names; }
    bool HasName(const std::string& nick) const;
    // Adds a member unless the nick is listed already; true when it was added.
    bool AddName(const Member& member);
    void RemoveName(const std::string& nick);
    void RenameName(const std::string& oldNick, const std::string& newNick);

private:
    // Removal moves the last member into the gap, so a crowded channel's parts stay cheap; the
    // list's order carries no meaning.
    std::vector<Member> m_names;
    // Folded nick -> index into m_names.
    std::unordered_map<std::string, size_t> m_index;
};
