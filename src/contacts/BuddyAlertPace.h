#pragma once
#include <chrono>
#include <functional>
#include <map>

// At most one buddy popup per contact per minute: a peer that leaves and joins the channel over
// and over must not bury the user in popups.
class BuddyAlertPace
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds Spacing{60};

    explicit BuddyAlertPace(Clock clock = std::chrono::steady_clock::now) : m_clock(std::move(clock)) {}
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // True, and counted, when the contact's last popup was a minute ago or more (or never).
    bool Allow(int contactIndex);

private:
    Clock m_clock;
    std::map<int, std::chrono::steady_clock::time_point> m_last;
};
