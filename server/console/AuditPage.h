#pragma once
#include "server/PageExchange.h"
#include "server/Storage.h"
#include "server/console/ConsoleCall.h"

#include <optional>

// The latest operator actions: who, what, when, from where.
class AuditPage
{
public:
    explicit AuditPage(Storage& storage) : m_storage(storage) {}

    std::optional<PageResponse> Handle(const ConsoleCall& call);

private:
    Storage& m_storage;
};
