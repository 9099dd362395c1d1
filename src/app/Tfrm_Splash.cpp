#include "app/Tfrm_Splash.h"

#include "accounts/Tfrm_NewUser.h"
#include "pictures/PictureLabel.h"
#include "platform/Codec1252.h"
#include "platform/VersionInfo.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <limits>
#include <utility>

namespace {
constexpr int ClientWidth = 377;
constexpr int ClientHeight = 154;
constexpr int FirstPaintWait = 250;

// Without a wait of its own, the sequence waits while the window keeps painting; the user cannot
// act on it meanwhile.
StartupSteps WithDefaultWait(StartupSteps steps)
{
    // Only an empty Wait is replaced; a Wait given by the caller is kept as it is.
    if (!steps.Wait) {
        steps.Wait = [](std::chrono::milliseconds wait) {
            QEventLoop loop;
            // The timer's context is the loop, so its quit reaches only this loop and ends the
            // wait after the given duration.
            QTimer::singleShot(wait, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        };
    }
    return steps;
}

QLabel* AddPicture(QWidget* parent, const char* objectName, const QString& name, QRect place)
{
    auto* label = new PictureLabel(name, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setGeometry(place);
    return label;
}
} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close or system-menu
// buttons.
Tfrm_Splash::Tfrm_Splash(StartupSteps steps, Dialogs& dialogs, TDaubmate& session, const std::string& clientVersion,
                         const std::string& executablePath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_sequence(WithDefaultWait(std::move(steps)), *this, dialogs, session, clientVersion)
{
    setObjectName(QStringLiteral("frm_Splash"));
    setWindowTitle(QStringLiteral("Daubmate"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    // Centres the window on the primary screen's free area, or leaves it where Qt places it when
    // there is no primary screen. Example: a 1920x1040 area has its centre at (959,519), and the
    // 377x154 rect has its centre at (188,76), so the window moves to (771,443).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    AddPicture(this, "img_Header", QStringLiteral("splash_header"), QRect(0, 0, ClientWidth, 50));
    AddPicture(this, "img_Side", QStringLiteral("splash_side"), QRect(0, 50, 110, 104));

    const int left = 118;
    // The text column starts 8 pixels past the 110-pixel side picture and keeps an 8-pixel right
    // margin, so it is 377 - 118 - 8 = 251 pixels wide.
    const int width = ClientWidth - left - 8;
    lbl_Version = new QLabel(this);
    lbl_Version->setObjectName(QStringLiteral("lbl_Version"));
    lbl_Version->setGeometry(left, 54, width, 18);
    lbl_Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = lbl_Version->font();
    bold.setBold(true);
    lbl_Version->setFont(bold);

    lbl_Info = new QLabel(this);
    lbl_Info->setObjectName(QStringLiteral("lbl_Info"));
    lbl_Info->setGeometry(left, 72, width, 32);
    lbl_Info->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lbl_Info->setWordWrap(true);
    lbl_Info->setText(Cp1252ToQString(ReadVersionInfo(executablePath).LegalCopyright));

    lbl_Update = new QLabel(this);
    lbl_Update->setObjectName(QStringLiteral("lbl_Update"));
    lbl_Update->setGeometry(left, 108, width, 16);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(left, 128, width, 16);
    ProgressBar->setTextVisible(false);
    ProgressBar->setValue(0);

    CloseTimer.setObjectName(QStringLiteral("CloseTimer"));
    // One second after the sequence enables the timer, CloseTimerTimer ends the dialog as
    // Accepted.
    CloseTimer.setInterval(1000);
    connect(&CloseTimer, &QTimer::timeout, this, &Tfrm_Splash::CloseTimerTimer);
}

void Tfrm_Splash::UseNewUserDialog(AccountServices services, std::function<void(bool)> closeSession)
{
    // Replaces the sequence's new-user step. The lambda captures this window, so the step must
    // only run while the window lives. The dialog is created on the stack with this window as its
    // parent and is destroyed when the step returns; the step reports true only for Accepted.
    m_sequence.Steps().ShowNewUserDialog = [this, services = std::move(services),
                                            closeSession = std::move(closeSession)]() {
        Tfrm_NewUser dialog(services, closeSession, this);
        return dialog.exec() == QDialog::Accepted;
    };
}

void Tfrm_Splash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent comes again after each hide and show; m_activated limits the fallback timer to the
    // first show.
    if (m_activated)
        return;
    m_activated = true;
    // The sequence starts once the window is on screen (its first paint), so the user sees it
    // while the sequence blocks; a window that is never painted (hidden by the desktop) starts it
    // a little later.
    QTimer::singleShot(FirstPaintWait, this, &Tfrm_Splash::Begin);
}

void Tfrm_Splash::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Each paint before the start queues Begin through a zero timer, so the sequence starts after
    // the paint has finished, not inside it; Begin's guard drops the extra calls.
    if (!m_begun)
        QTimer::singleShot(0, this, &Tfrm_Splash::Begin);
}

void Tfrm_Splash::Begin()
{
    // std::exchange sets m_begun and returns its old value, so whichever timer fires first, paint
    // or the 250 ms show timer, runs the start-up, and every later call returns at once.
    if (std::exchange(m_begun, true))
        return;
    if (m_beforeSequence)
        m_beforeSequence();
    FormActivate();
}

void Tfrm_Splash::FormActivate()
{
    // The whole sequence runs inside this call, and its outcome is stored before the dialog can
    // end.
    m_outcome = m_sequence.FormActivate();
    // A sequence that stopped early leaves no timer to end the window; ending it here keeps
    // the start-up from hanging on a window with nothing left to do.
    if (!CloseTimer.isActive())
        done(QDialog::Rejected);
}

void Tfrm_Splash::CloseTimerTimer()
{
    // Stopping first keeps a second timeout from calling done again.
    CloseTimer.stop();
    done(QDialog::Accepted);
}

void Tfrm_Splash::closeEvent(QCloseEvent* event)
{
    // Every close request, including the window manager's, is ignored, so only done ends the
    // dialog.
    event->ignore();
}

void Tfrm_Splash::SetVersionText(const std::string& text)
{
    lbl_Version->setText(Cp1252ToQString(text));
}

void Tfrm_Splash::SetStatusText(const std::string& text)
{
    lbl_Update->setText(Cp1252ToQString(text));
}

void Tfrm_Splash::SetProgress(int64_t maximum, int64_t position)
{
    // The bar counts in int; large downloads are shown in proportion.
    int64_t scale = 1;
    // Divides by 1024 until the maximum fits an int. Example: maximum 5,000,000,000 and position
    // 3,000,000,000 give scale 1024, bar maximum 4,882,812 and value 2,929,687.
    while (maximum / scale > std::numeric_limits<int>::max())
        scale *= 1024;
    ProgressBar->setMaximum(static_cast<int>(maximum / scale));
    // A position above the maximum is capped, so the bar never reads past full.
    ProgressBar->setValue(static_cast<int>(std::min(position, maximum) / scale));
}

void Tfrm_Splash::Repaint()
{
    // repaint paints at once, so new text appears even while the sequence keeps the event loop
    // busy.
    repaint();
}

void Tfrm_Splash::SetCloseTimerEnabled(bool enabled)
{
    if (enabled)
        CloseTimer.start();
    else
        CloseTimer.stop();
}
