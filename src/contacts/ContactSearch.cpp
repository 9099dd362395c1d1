/*
 * Runs the search dialog's logic. Each search replaces the shown lines and the keys with the
 * service's answer for a prefix. Add reuses a first-letter search to find an exact name and keep
 * its key as the result. The result is cleared at each search and when the dialog closes without
 * OK.
 */
#include "contacts/ContactSearch.h"

#include "contacts/ContactKey.h"
#include "platform/Dialogs.h"
#include "service/BusyAnswer.h"
#include "service/Text.h"
#include "service/UserListAnswer.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

ContactSearch::ContactSearch(FetchUsers fetchUsers, Dialogs& dialogs)
    : m_fetchUsers(std::move(fetchUsers)), m_dialogs(dialogs)
{}

void ContactSearch::Search(const std::string& prefix)
{
    m_result.clear();
    m_lines.clear();
    m_keys.clear();
    const std::string answer = m_fetchUsers(prefix);
    const UserList list = ReadUserList(answer);
    for (const UserEntry& user : list.Users) {
        m_lines.push_back(user.UserName);
        m_keys.push_back(user.UserName + "_" + user.Id);
    }
    // Only the shown names are sorted; m_keys keeps the answer's order.
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    // A busy answer takes precedence over an incomplete list, and the "no contact" line appears
    // only for a complete, empty answer.
    if (const std::optional<BusyAnswer> busy = ReadBusyAnswer(answer)) {
        // The service is there and will answer after a while: no connection trouble to report.
        m_lines.push_back("The server is busy.");
        m_lines.push_back("Please, " + BusyWaitText(*busy) + ".");
    } else if (!list.Complete) {
        m_lines.push_back("Unable to connect to the server.");
        m_lines.push_back("Please, try again later.");
    } else if (m_lines.empty()) {
        m_lines.push_back("There is no contact starting with \"" + Upper(prefix) + "\".");
    }
}

std::string ContactSearch::LetterAt(int x)
{
    // Positions outside the 26 letters still pick the nearest one rather than a non-letter.
    const int index = std::clamp(x / 8, 0, 25);
    return std::string(1, static_cast<char>('a' + index));
}

bool ContactSearch::Add(const std::string& editText)
{
    m_result.clear();
    if (Trim(editText).empty())
        return false;
    Search(Lower(editText.substr(0, 1)));
    for (const std::string& key : m_keys) {
        // The match is exact and case-sensitive, and the first key with that name wins.
        if (SplitNick(key).UserName == editText) {
            m_result = key;
            return true;
        }
    }
    m_dialogs.Error("There is no contact named \"" + editText + "\" on Daubmate network!");
    return false;
}

void ContactSearch::FormCloseQuery(bool endedWithOk)
{
    if (!endedWithOk)
        m_result.clear();
}
