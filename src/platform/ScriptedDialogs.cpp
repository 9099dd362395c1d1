/*
 * Test double that logs every dialog in order and answers Confirm from a queue.
 */
#include "platform/ScriptedDialogs.h"

bool ScriptedDialogs::Confirm(const std::string& text)
{
    Record(Kind::Confirm, text);
    if (m_answers.empty())
        return false;
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

std::vector<std::string> ScriptedDialogs::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& s : m_seen)
        texts.push_back(s.text);
    return texts;
}

void ScriptedDialogs::Record(Kind kind, const std::string& text)
{
    m_seen.push_back({kind, text});
    // The box is stored before OnShow runs, so the hook already sees it in Seen().
    if (OnShow)
        OnShow(m_seen.back());
}
