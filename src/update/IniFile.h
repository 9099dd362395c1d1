#pragma once
#include <string>
#include <string_view>
#include <vector>

// A read-only INI text read the way the Windows profile functions read it: section and key
// names without regard to case, the first of duplicate sections and keys wins, blanks around
// names and values are dropped, a value in matching quotes loses them, lines that are neither
// a section header nor key=value are skipped.
class IniFile
{
public:
    static IniFile Parse(std::string_view text);

    bool HasKey(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, const std::string& fallback = {}) const;
    // A decimal integer (optional sign); anything else, or an out-of-range number, gives fallback.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;

private:
    struct Entry
    {
        std::string section; // lower case
        std::string key;     // lower case
        std::string value;
    };
    const Entry* Find(std::string_view section, std::string_view key) const;
    std::vector<Entry> m_entries;
};

// A message value with each "\n" (backslash, n) turned into a line break.
std::string ExpandLineBreaks(const std::string& value);
