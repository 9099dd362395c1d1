#pragma once
#include "server/OperatorActions.h"
#include "server/PageExchange.h"
#include "server/Storage.h"
#include "server/console/ConsoleCall.h"

#include <optional>
#include <string>

// Moderation: find a player by name or id, see the addresses of its latest log-ins, disable or
// enable its account.
class PlayerPages
{
public:
    PlayerPages(Storage& storage, OperatorActions& actions);

    std::optional<PageResponse> Handle(const ConsoleCall& call);

private:
    PageResponse Search(const ConsoleCall& call);
    PageResponse Player(const ConsoleCall& call, const std::string& id, const std::string& error);

    Storage& m_storage;
    OperatorActions& m_actions;
};
