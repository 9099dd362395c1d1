#pragma once
#include <cstdint>
#include <string>

// One message waiting for the alert popup.
struct TPopUpMsg
{
    // ID of the site the alert belongs to; "0" for a system message or a buddy alert.
    std::string SiteID;
    // Kind caption: "Hot News", "Special Event", "Tournament", "Jackpot", "Deposit",
    // "System Message", "Buddy On-line".
    std::string Title;
    // Mini-HTML.
    std::string Text;
    // Page opened by the title link.
    std::string URL;
    // Request sent when the title link is followed; may be empty.
    std::string TrackURL;
    // When the message was queued: days since 1899-12-30, the fraction is the time of day.
    double Time = 0;
    // Minutes after Time during which the message may still be shown.
    int32_t TTL = 0;
};
