#include "sites/browser/TfrmBrowser.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
constexpr QSize OuterSize(606, 563);
constexpr int ProgressBarHeight = 16;
} // namespace

TfrmBrowser::TfrmBrowser(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfrmBrowser"));
    setWindowTitle(QStringLiteral("Daubmate Explorer"));
    // A window of its own (with a taskbar entry), with the system menu and maximise only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);

    WebBrowser = new QWebEngineView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedHeight(ProgressBarHeight);
    ProgressBar->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WebBrowser, 1);
    layout->addWidget(ProgressBar);

    resize(OuterSize);
    // The page takes every key it is given, Escape included, so the dialog's own Escape never
    // comes: a shortcut of the whole window closes it wherever the focus is.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(WebBrowser, &QWebEngineView::loadProgress, this,
            [this](int progress) { WebBrowserProgressChange(progress, 100); });
}

void TfrmBrowser::Navigate(const QUrl& url)
{
    WebBrowser->load(url);
}

void TfrmBrowser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    FormActivate();
    // The outer size counts the frame, known only once the window is on screen.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(OuterSize - frame);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(OuterSize.width() / 2, OuterSize.height() / 2));
    }
}

void TfrmBrowser::FormActivate()
{
    ProgressBar->setMinimum(0);
    ProgressBar->setValue(0);
}

void TfrmBrowser::WebBrowserProgressChange(int progress, int maximum)
{
    ProgressBar->setMaximum(maximum);
    ProgressBar->setValue(progress);
}
