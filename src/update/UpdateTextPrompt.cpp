/*
 * Builds the modal dialog for a what's-new or licence text from an UpdateTextPrompt, converting
 * each Windows-1252 string for Qt. It runs the dialog and reports whether the user let the update
 * go on.
 */
#include "update/UpdateTextPrompt.h"

#include "platform/Codec1252.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

bool ShowUpdateTextPrompt(const UpdateTextPrompt& prompt)
{
    QDialog dialog;
    dialog.setWindowTitle(Cp1252ToQString(prompt.caption));
    // The layout uses 10-pixel margins and a 380 by 340 text area. The buttons sit in a row at y
    // 360.
    dialog.setFixedSize(400, 400);
    auto* text = new QPlainTextEdit(&dialog);
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setGeometry(10, 10, 400 - 20, 400 - 60);
    text->setPlainText(Cp1252ToQString(prompt.text));
    const int buttonTop = 400 - 40;
    // Every widget has the dialog as parent, so all are destroyed when the dialog goes out of
    // scope.
    auto* ok = new QPushButton(Cp1252ToQString(prompt.okCaption), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QRadioButton* accept = nullptr;
    if (prompt.licence) {
        ok->setGeometry(400 - 10 - 75, buttonTop, 75, 25);
        // Both radio buttons share one parent and so exclude each other. Neither starts chosen, so
        // OK alone does not accept the licence.
        accept = new QRadioButton(Cp1252ToQString(prompt.acceptCaption), &dialog);
        accept->setGeometry(10, buttonTop - 5, 150, 17);
        auto* notAccept = new QRadioButton(Cp1252ToQString(prompt.notAcceptCaption), &dialog);
        notAccept->setGeometry(10, buttonTop + 13, 150, 17);
    } else {
        auto* cancel = new QPushButton(Cp1252ToQString(prompt.cancelCaption), &dialog);
        cancel->setGeometry(400 - 10 - 75, buttonTop, 75, 25);
        // The OK button sits at x 232, 8 pixels left of Cancel at x 315.
        ok->setGeometry(400 - 10 - 75 - 8 - 75, buttonTop, 75, 25);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // Closing the window rejects the dialog, which gives false for both kinds.
    return prompt.licence ? confirmed && accept->isChecked() : confirmed;
}
