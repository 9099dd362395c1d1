#include "platform/QtDialogs.h"

#include "platform/BlockingWait.h"
#include "platform/Codec1252.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QString BoxText(const std::string& text)
{
    // The texts use a bare CR as line break, as the Windows message box did.
    QString s = Cp1252ToQString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

int Show(QWidget* parent, QMessageBox::Icon icon, const std::string& text, QMessageBox::StandardButtons buttons)
{
    // The session is ending: nobody is there to answer, and a box would hold the end up.
    if (BlockingWait::EndRequested())
        return QMessageBox::NoButton;
    QMessageBox box(icon, QApplication::applicationDisplayName(), BoxText(text), buttons, parent);
    // Texts are plain, as the desktop's message boxes took them: a user name or the service's
    // reason for a refusal must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}
} // namespace

void QtDialogs::Error(const std::string& text)
{
    Show(m_parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

void QtDialogs::Information(const std::string& text)
{
    Show(m_parent, QMessageBox::Information, text, QMessageBox::Ok);
}

bool QtDialogs::Confirm(const std::string& text)
{
    return Show(m_parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::Plain(const std::string& text)
{
    Show(m_parent, QMessageBox::NoIcon, text, QMessageBox::Ok);
}
