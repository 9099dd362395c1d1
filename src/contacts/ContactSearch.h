#pragma once
#include <functional>
#include <string>
#include <vector>

class Dialogs;

// The contact search dialog without its widgets: the letter search over the service's user
// list, the picked name and the chosen contact key.
class ContactSearch
{
public:
    // Gets the service's user list answer for a prefix (ServicePages::SearchContacts).
    using FetchUsers = std::function<std::string(const std::string& prefix)>;

    ContactSearch(FetchUsers fetchUsers, Dialogs& dialogs);

    // Every activation of the dialog lists the users beginning with "a".
    void FormActivate() { Search("a"); }
    // Lists the users whose names begin with prefix, sorted without regard to case, followed by
    // the failure lines when the answer could not be read to its end.
    void Search(const std::string& prefix);
    // The letter under a horizontal position of the letter strip (8 pixels per letter).
    static std::string LetterAt(int x);
    // Tells the user a letter search is under way (shown before the request blocks).
    void ShowSearching() { m_lines = {"Searching... Please wait."}; }
    // The Add button: searches the name's first letter and looks for the exact name. True when
    // a user was found (the dialog then ends with OK); otherwise an error box was shown.
    bool Add(const std::string& editText);
    // Whatever closes the dialog: without OK there is no result.
    void FormCloseQuery(bool endedWithOk);

    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::vector<std::string>& Keys() const { return m_keys; }
    const std::string& Result() const { return m_result; }

private:
    FetchUsers m_fetchUsers;
    Dialogs& m_dialogs;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_keys;
    std::string m_result;
};
