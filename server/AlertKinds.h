#pragma once
#include "server/StorageRecords.h"

#include <array>
#include <optional>
#include <string>

inline constexpr std::array<AlertKind, 5> AllAlertKinds = {AlertKind::Event, AlertKind::Tournament, AlertKind::Jackpot,
                                                           AlertKind::Deposit, AlertKind::HotNews};

// "event", "tournament", "jackpot", "deposit", "hotnews": the names in the database, in the admin
// commands and as element names of the alert list.
std::string AlertKindName(AlertKind kind);
std::optional<AlertKind> ParseAlertKind(const std::string& name);
// The caption the client shows for the kind ("Special Event", "Hot News", ...).
std::string AlertKindCaption(AlertKind kind);
// The kind whose popup link the click tracking position stands for (2 deposit, 3 jackpot,
// 4 event, 5 tournament, 8 hot news); none for the directory's own links (1, 6, 7).
std::optional<AlertKind> AlertKindOfClickPosition(int pos);
