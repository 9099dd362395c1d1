#include "app/AboutText.h"

#include <sstream>

std::string AboutText(const AboutFacts& facts)
{
    // The interval in seconds, without trailing zeros ("60", "1.5").
    std::ostringstream interval;
    interval << facts.intervalMs / 1000.0;
    // The copyright line follows the version, as the start-up window shows them together.
    const std::string copyright = facts.copyright.empty() ? "" : facts.copyright + "\r";
    return "Daubmate" + std::string(60, ' ') + "\r" + "\r" + "Version " + facts.clientVersion + "\r" + copyright +
           "\r" + "Startup time: " + facts.startupTime + "\r" +
           "Update counter: " + std::to_string(facts.updateCounter) + " (Interval: " + interval.str() + " sec)" + "\r" +
           "Chat Server Status: " + (facts.chatConnected ? "Connected" : "Disconnected");
}
