#pragma once
#include <cstdint>
#include <string>

// One bingo site of the directory. Texts hold Windows-1252 bytes as the service sent them.
struct TSite
{
    std::string ID;
    std::string Name;
    std::string SiteURL;
    std::string RegisterURL;
    std::string DescriptionURL;
    // Placement code in decimal: "5" Top UK, 10 to 98 Top 10, "99" a favourite.
    std::string Position;
    std::string ImageURL;
    std::string Event;
    std::string EventURL;
    std::string LastEvent;
    std::string Tournament;
    std::string TournamentURL;
    std::string LastTournament;
    std::string Jackpot;
    std::string JackpotURL;
    std::string LastJackpot;
    std::string Deposit;
    std::string DepositURL;
    std::string LastDeposit;
    std::string HotNews;
    std::string HotNewsURL;
    std::string LastHotNews;
    bool AlertEvent = true;
    bool AlertTournament = true;
    bool AlertJackpot = true;
    bool AlertDeposit = true;
    // Work flag of the start-up ordering.
    bool Placed = false;
    // "N" marks a new site.
    std::string Status;
    // Minutes the site's current alerts stay valid.
    int32_t TTL = 0;
};

// Favourites sit under "My Favorites": no alert check boxes, no logo download.
inline bool IsFavourite(const TSite& site)
{
    return site.Position == "99";
}
