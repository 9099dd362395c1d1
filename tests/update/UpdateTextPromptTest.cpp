// The what's-new and licence prompt as the user meets it: its answer follows the buttons and,
// for the licence, the accept choice.
#include "update/UpdateTextPrompt.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Acts on the prompt once it is open.
bool AnswerPrompt(const UpdateTextPrompt& prompt, const std::function<void(QWidget*)>& act)
{
    // The zero-delay timer only fires once the event loop is running, here inside the modal prompt
    // that ShowUpdateTextPrompt opens, so the checks and the action find the dialog already open.
    // The lambda captures prompt and act by reference, so it must run before this function
    // returns.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->size(), QSize(400, 400));
        // The prompt text is read as Latin-1, so the byte 0xE9 in the news text must show up as
        // one accented character.
        EXPECT_EQ(dialog->findChild<QPlainTextEdit*>()->toPlainText(), QString::fromLatin1(prompt.text.c_str()));
        act(dialog);
    });
    return ShowUpdateTextPrompt(prompt);
}

// Matches the label exactly and returns null when no push button has it.
QPushButton* Button(QWidget* dialog, const char* text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QRadioButton* Radio(QWidget* dialog, const char* text)
{
    for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

TEST(UpdateTextPrompt, FollowsTheButtonsAndTheAcceptChoice)
{
    // The news prompt leaves both accept labels empty, and the licence prompt leaves the cancel
    // label empty.
    UpdateTextPrompt news{false, "News", "caf\xE9 news", "Ok", "Cancel", "", ""};
    UpdateTextPrompt licence{true, "Licence", "terms", "Ok", "", "I accept", "I do not accept"};
    struct Row
    {
        const char* name;
        const UpdateTextPrompt& prompt;
        const char* radio; // chosen first, or none
        const char* button;
        bool expected;
    } rows[] = {
        {"news ok", news, nullptr, "Ok", true},
        {"news cancel", news, nullptr, "Cancel", false},
        {"licence accepted", licence, "I accept", "Ok", true},
        {"licence not accepted", licence, "I do not accept", "Ok", false},
        {"licence without a choice", licence, nullptr, "Ok", false},
    };
    // The last row clicks Ok with neither radio button picked, and the prompt must still answer
    // false.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AnswerPrompt(row.prompt,
                               [&](QWidget* dialog) {
                                   if (row.radio)
                                       Radio(dialog, row.radio)->click();
                                   Button(dialog, row.button)->click();
                               }),
                  row.expected);
    }
}
