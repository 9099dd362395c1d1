/*
 * Splits a command's words into positionals, flags and valued options, given the two sets of known
 * names. Parse fills the values and stops at the first error; Value and Has only read them
 * afterwards. A flag is stored with an empty value, so Has answers for both kinds and Value tells
 * an absent option from an empty one.
 */
#include "server/CommandLineOptions.h"

CommandLineOptions::CommandLineOptions(std::set<std::string> valued, std::set<std::string> flags)
    : m_valued(std::move(valued)), m_flags(std::move(flags))
{}

bool CommandLineOptions::Parse(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            // E.g. "site-set --id 7" gives the positional "site-set" and id = "7".
            m_positionals.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(2);
        // Checked before the kind of option, so a repeated flag fails too.
        if (m_values.count(name)) {
            m_error = "option " + arg + " given twice";
            return false;
        }
        if (m_flags.count(name)) {
            m_values[name] = "";
        } else if (m_valued.count(name)) {
            if (i + 1 >= args.size()) {
                m_error = "option " + arg + " needs a value";
                return false;
            }
            // The next word is taken as the value even when it starts with "--": "--text --x" sets
            // text to "--x".
            m_values[name] = args[++i];
        } else {
            m_error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

std::optional<std::string> CommandLineOptions::Value(const std::string& name) const
{
    const auto found = m_values.find(name);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

bool CommandLineOptions::Has(const std::string& name) const
{
    return m_values.count(name) > 0;
}
