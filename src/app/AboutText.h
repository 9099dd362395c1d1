#pragma once
#include <string>

struct AboutFacts
{
    std::string clientVersion;
    std::string copyright;   // the version note's LegalCopyright, as on the start-up window
    std::string startupTime; // as the desktop formats a date and time, seconds included
    int updateCounter = 0;
    int intervalMs = 60000;
    bool chatConnected = false;
};

// The About box's text; "\r" separates its lines.
std::string AboutText(const AboutFacts& facts);
