#pragma once
#include "server/StorageRecords.h"

#include <optional>
#include <string_view>

// "publisher" and "administrator": the names in the database, the admin commands and the console.
inline const char* OperatorRoleName(OperatorRole role)
{
    return role == OperatorRole::Administrator ? "administrator" : "publisher";
}

inline std::optional<OperatorRole> ParseOperatorRole(std::string_view name)
{
    if (name == "administrator")
        return OperatorRole::Administrator;
    if (name == "publisher")
        return OperatorRole::Publisher;
    return std::nullopt;
}
