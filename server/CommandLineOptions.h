#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// "--name value" options and "--name" flags in any order, plus positional words.
class CommandLineOptions
{
public:
    CommandLineOptions(std::set<std::string> valued, std::set<std::string> flags);

    // False (with Error set) for an unknown option, a missing value or a repeated option.
    bool Parse(const std::vector<std::string>& args);
    const std::string& Error() const { return m_error; }

    std::optional<std::string> Value(const std::string& name) const;
    bool Has(const std::string& name) const;
    const std::vector<std::string>& Positionals() const { return m_positionals; }

private:
    std::set<std::string> m_valued;
    std::set<std::string> m_flags;
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_positionals;
    std::string m_error;
};
