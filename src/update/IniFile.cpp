/*
 * Parses INI text into an ordered list of section, key and value entries and answers lookups on
 * it. Section and key names are stored and searched in ASCII lower case, so lookups ignore case.
 * Parse skips blank lines, ';' comments, lines without '=' and any key line before the first
 * header. Find returns the first matching entry, and HasKey, ReadString and ReadInteger build on
 * it. ExpandLineBreaks separately turns backslash-n in a value into CR.
 */
#include "update/IniFile.h"

#include "service/Text.h"

#include <algorithm>
#include <charconv>

namespace {
std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        // Only bytes below 0x80 are lowered, so Windows-1252 letters above stay as they are,
        // whatever the locale.
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}
} // namespace

IniFile IniFile::Parse(std::string_view text)
{
    IniFile ini;
    std::string section;
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size()) {
        // A CR LF pair ends the line at CR; the LF then yields an empty line that is skipped, so
        // both line-end styles work.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = Trim(std::string(text.substr(pos, end - pos)));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A header without ']' takes the rest of the line as its name. Example: "[Release"
            // gives the section "release", and "[ a ]x" gives "a".
            section = Lower(Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            inSection = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        std::string key = Lower(Trim(line.substr(0, eq)));
        std::string value = Trim(line.substr(eq + 1));
        // One pair of matching quotes is stripped without trimming inside. Example: "'a b'" gives
        // a b, while a value opening with '"' and closing with '\'' keeps both quote marks.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key.empty())
            continue;
        // Duplicate keys are all kept in file order; Find only ever returns the first.
        ini.m_entries.push_back({section, std::move(key), std::move(value)});
    }
    return ini;
}

const IniFile::Entry* IniFile::Find(std::string_view section, std::string_view key) const
{
    const std::string s = Lower(section);
    const std::string k = Lower(key);
    for (const Entry& e : m_entries)
        if (e.section == s && e.key == k)
            return &e;
    return nullptr;
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const
{
    return Find(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, const std::string& fallback) const
{
    const Entry* e = Find(section, key);
    return e ? e->value : fallback;
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const
{
    const Entry* e = Find(section, key);
    if (!e || e->value.empty())
        return fallback;
    const std::string& v = e->value;
    // A leading '+' is skipped because from_chars rejects it. Trailing text or an out-of-range
    // number returns the fallback. Example: "+42" gives 42 and "4x" gives the fallback.
    const char* begin = v.data() + (v[0] == '+' ? 1 : 0);
    int result = 0;
    const auto [end, ec] = std::from_chars(begin, v.data() + v.size(), result);
    if (ec != std::errc() || end != v.data() + v.size())
        return fallback;
    return result;
}

std::string ExpandLineBreaks(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Only a backslash followed by 'n' changes, and it becomes CR alone, not CR LF. A lone
        // trailing backslash stays as it is.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\r';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}
