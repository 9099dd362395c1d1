/*
 * Maps each alert kind to its stored name and its client caption, turns a name back into a kind,
 * and ties click positions to kinds. ParseAlertKind tries every kind in AllAlertKinds against
 * AlertKindName, so the name switch holds the only spellings and the two cannot drift apart.
 */
#include "server/AlertKinds.h"

std::string AlertKindName(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Event:
        return "event";
    case AlertKind::Tournament:
        return "tournament";
    case AlertKind::Jackpot:
        return "jackpot";
    case AlertKind::Deposit:
        return "deposit";
    case AlertKind::HotNews:
        return "hotnews";
    }
    // Reached only for a value outside the enumerators; it falls back to a real name rather than
    // an empty string.
    return "event";
}

std::optional<AlertKind> ParseAlertKind(const std::string& name)
{
    // Matching is exact and case-sensitive: "Event" or " event" gives none.
    for (AlertKind kind : AllAlertKinds) {
        if (AlertKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

std::string AlertKindCaption(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Event:
        return "Special Event";
    case AlertKind::Tournament:
        return "Tournament";
    case AlertKind::Jackpot:
        return "Jackpot";
    case AlertKind::Deposit:
        return "Deposit";
    case AlertKind::HotNews:
        return "Hot News";
    }
    return "";
}

std::optional<AlertKind> AlertKindOfClickPosition(int pos)
{
    switch (pos) {
    case 2:
        return AlertKind::Deposit;
    case 3:
        return AlertKind::Jackpot;
    case 4:
        return AlertKind::Event;
    case 5:
        return AlertKind::Tournament;
    case 8:
        return AlertKind::HotNews;
    default:
        return std::nullopt;
    }
}
