/*
 * A key filter for one button: Install makes the button its parent, and it turns Return or Enter
 * into a click.
 */
#include "platform/EnterClicksButton.h"

#include <QAbstractButton>
#include <QKeyEvent>

void EnterClicksButton::Install(QAbstractButton& button)
{
    button.installEventFilter(new EnterClicksButton(&button));
}

bool EnterClicksButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier other than the keypad one, such as Ctrl+Return, passes on to normal handling.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto* button = static_cast<QAbstractButton*>(watched);
    if (button->isEnabled())
        button->click();
    // The key is consumed even when the button is disabled.
    return true;
}
