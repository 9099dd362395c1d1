#pragma once
#include "server/PageExchange.h"
#include "server/Storage.h"
#include "server/console/ConsoleCall.h"

#include <functional>
#include <optional>

// The numbers over a chosen period: log-ins, new accounts, clicks, players on-line, with a
// chart of each, and the clicks per alert and per site.
class NumbersPage
{
public:
    NumbersPage(Storage& storage, std::function<int64_t()> clock);

    std::optional<PageResponse> Handle(const ConsoleCall& call);

private:
    Storage& m_storage;
    std::function<int64_t()> m_clock;
};
