/*
 * Builds the common frame of the account dialogs. SetUpDialog makes a dialog fixed-size and modal,
 * centers it, and returns a column holding a banner and a bold heading; AddField and AddButton
 * then add captioned line edits and buttons. AddField takes its parent from the column, so the
 * column must already be installed on a widget, as the one SetUpDialog returns is.
 */
#include "accounts/AccountDialogWidgets.h"

#include "pictures/PictureLabel.h"
#include "platform/EnterClicksButton.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace AccountDialogWidgets {

QVBoxLayout* SetUpDialog(QDialog* dialog, const QString& caption, const QString& title, int width, int height)
{
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    dialog->setModal(true);
    const QWidget* owner = dialog->parentWidget();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Centers over the owner when it is visible, otherwise over the primary screen's free area;
    // with neither, Qt places the dialog.
    if (owner && owner->isVisible())
        dialog->move(owner->geometry().center() - dialog->rect().center());
    else if (screen)
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());

    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto* banner = new PictureLabel(QStringLiteral("dialog_header"), dialog);
    banner->setObjectName(QStringLiteral("img_Header"));
    // The banner fills the width inside the margins: for a width of 300 it is 284 by 33 pixels.
    banner->setFixedSize(width - column->contentsMargins().left() - column->contentsMargins().right(), 33);
    column->addWidget(banner);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("lb_Title"));
    QFont font = heading->font();
    font.setBold(true);
    // The heading is 1.3 times the label's default point size.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    column->addWidget(heading);
    return column;
}

QLineEdit* AddField(QVBoxLayout* column, const QString& label, const char* objectName, bool password)
{
    // The column's parent widget, the dialog under SetUpDialog, owns the caption and the edit and
    // deletes them with itself.
    QWidget* parent = column->parentWidget();
    auto* caption = new QLabel(label, parent);
    column->addWidget(caption);
    auto* edit = new QLineEdit(parent);
    // The caption names the field for screen readers.
    caption->setBuddy(edit);
    edit->setObjectName(QString::fromLatin1(objectName));
    // Long enough for any real entry, short enough for every check made on it.
    edit->setMaxLength(255);
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
        // Each hidden character is drawn as '*' (code point 42).
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    column->addWidget(edit);
    return edit;
}

QPushButton* AddButton(QWidget* parent, const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // Neither auto-default nor default, so Enter in a field never presses a button through the
    // dialog; Enter on the button is left to EnterClicksButton::Install.
    button->setAutoDefault(false);
    button->setDefault(false);
    EnterClicksButton::Install(*button);
    return button;
}

} // namespace AccountDialogWidgets
