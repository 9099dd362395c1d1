#pragma once
#include <QObject>

class QAbstractButton;

// Enter and Return on a focused button press it, as Space does. Our dialogs keep their buttons
// from being default buttons (the fields decide what Enter does in them), which would otherwise
// leave Enter on a focused button doing nothing.
class EnterClicksButton : public QObject
{
public:
    // Installs itself on button, which owns it.
    static void Install(QAbstractButton& button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterClicksButton(QObject* parent) : QObject(parent) {}
};
