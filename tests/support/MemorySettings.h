/*
 * Keeps settings in a map for tests: ReadValue gives the stored text, or an empty string for an
 * unknown name; WriteValue, unless failWrites is set, replaces the value and appends the pair to
 * writes, so repeated writes to one name all appear there.
 */
#pragma once
#include "platform/SettingsValues.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Settings held in memory; every write is recorded in order.
class MemorySettings : public SettingsValues
{
public:
    std::string ReadValue(const std::string& name) override
    {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
    bool WriteValue(const std::string& name, const std::string& text) override
    {
        if (failWrites)
            return false;
        values[name] = text;
        writes.emplace_back(name, text);
        return true;
    }

    std::map<std::string, std::string> values;
    std::vector<std::pair<std::string, std::string>> writes;
    bool failWrites = false;
};
