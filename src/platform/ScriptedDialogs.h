#pragma once
#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Dialogs for tests: records every box in order and answers questions from a queue
// (No when the queue is empty). An optional hook runs while a box is "open", which lets a
// test act inside the modal moment as a user could.
class ScriptedDialogs : public Dialogs
{
public:
    enum class Kind
    {
        Error,
        Information,
        Confirm,
        Plain
    };
    struct Shown
    {
        Kind kind;
        std::string text;
        bool operator==(const Shown&) const = default;
    };

    void Error(const std::string& text) override { Record(Kind::Error, text); }
    void Information(const std::string& text) override { Record(Kind::Information, text); }
    bool Confirm(const std::string& text) override;
    void Plain(const std::string& text) override { Record(Kind::Plain, text); }

    void QueueAnswer(bool yes) { m_answers.push_back(yes); }
    const std::vector<Shown>& Seen() const { return m_seen; }
    std::vector<std::string> Texts() const;
    void Clear() { m_seen.clear(); }
    std::function<void(const Shown&)> OnShow;

private:
    void Record(Kind kind, const std::string& text);

    std::vector<Shown> m_seen;
    std::deque<bool> m_answers;
};
