#pragma once
#include "server/OperatorActions.h"
#include "server/PageExchange.h"
#include "server/StorageRecords.h"

#include <map>
#include <optional>
#include <string>

// A form's fields as sent (the first of each name), to show a refused form again as it was.
using FormFields = std::map<std::string, std::string>;

inline std::string FieldOr(const FormFields& fields, const std::string& name, const std::string& fallback = {})
{
    const auto found = fields.find(name);
    return found == fields.end() ? fallback : found->second;
}

// One request of a logged-in operator, as the console's pages get it: forms have passed their
// CSRF check already.
struct ConsoleCall
{
    const PageRequest& request;
    const OperatorRecord& viewer;
    const ConsoleSessionRecord& session;

    bool IsPost() const { return request.method == "POST"; }
    // A form field (POST) or query value (GET); empty when absent.
    std::string Value(const std::string& name) const
    {
        const auto& values = IsPost() ? request.form : request.params;
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
    bool Has(const std::string& name) const
    {
        const auto& values = IsPost() ? request.form : request.params;
        return values.count(name) > 0;
    }
    OperatorActor Actor() const { return {viewer.name, request.remoteAddress}; }
    FormFields Fields() const { return FormFields(request.form.begin(), request.form.end()); }
};
