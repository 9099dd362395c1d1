#pragma once
#include "server/OperatorActions.h"
#include "server/PageExchange.h"
#include "server/Storage.h"
#include "server/console/ConsoleCall.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

// What publishers do: alerts (publish with a live preview, list the live ones, clear one) and
// system messages (the same), and the preview itself.
class PublishingPages
{
public:
    PublishingPages(Storage& storage, OperatorActions& actions, std::function<int64_t()> clock);

    // The answer for the paths of this part; nothing for others.
    std::optional<PageResponse> Handle(const ConsoleCall& call);

private:
    PageResponse Alerts(const ConsoleCall& call, const FormFields& form, const std::string& error);
    PageResponse Messages(const ConsoleCall& call, const FormFields& form, const std::string& error);
    PageResponse Preview(const ConsoleCall& call);

    Storage& m_storage;
    OperatorActions& m_actions;
    std::function<int64_t()> m_clock;
};
