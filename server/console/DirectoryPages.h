#pragma once
#include "server/OperatorActions.h"
#include "server/PageExchange.h"
#include "server/Storage.h"
#include "server/console/ConsoleCall.h"

#include <map>
#include <optional>
#include <string>

// The site directory: every site in directory order with its place, state and logo; add, edit,
// reorder, hide or show a site, upload its logo.
class DirectoryPages
{
public:
    DirectoryPages(Storage& storage, OperatorActions& actions, std::string dataDir);

    // The answer for the paths of this part; nothing for others.
    std::optional<PageResponse> Handle(const ConsoleCall& call);

private:
    PageResponse List(const ConsoleCall& call, const std::string& error);
    PageResponse Edit(const ConsoleCall& call, const std::string& id, const FormFields& form, const std::string& error);
    PageResponse Logo(const ConsoleCall& call);

    Storage& m_storage;
    OperatorActions& m_actions;
    std::string m_dataDir;
};
