#include "markup/TMarkupPopup.h"

#include "markup/MarkupAccessibility.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TMarkupPopup::TMarkupPopup(QWidget* owner, const QString& pictureFolder)
    : QObject(owner), m_owner(owner), m_pictureFolder(pictureFolder)
{}

TMarkupPopup::~TMarkupPopup()
{
    delete m_window.data();
}

void TMarkupPopup::SetText(const std::vector<std::string>& lines)
{
    m_text = lines;
    if (m_window) {
        std::string joined;
        for (const std::string& line : m_text)
            joined += line;
        m_window->Text = joined;
        m_window->update();
        MarkupAccessibility::PopupTextChanged(*m_window);
    }
}

void TMarkupPopup::Configure()
{
    if (!m_window)
        m_window = new TMarkupPopupWindow(m_owner, m_pictureFolder);
    TMarkupPopupWindow& w = *m_window;
    w.hide();
    std::string joined;
    for (const std::string& line : m_text)
        joined += line;
    w.Text = joined;
    MarkupAccessibility::PopupTextChanged(w);
    w.SetAlwaysOnTop(AlwaysOnTop);
    w.setGeometry(PopupLeft, PopupTop, PopupWidth, PopupHeight);
    w.NamedPictures = NamedPictures;
    w.Hover = Hover;
    w.ClearHover();
    w.Images = Images;
    w.ShadeEnable = ShadeEnable;
    w.ShadeStartColor = ShadeStartColor;
    w.ShadeEndColor = ShadeEndColor;
    w.ShadeSteps = ShadeSteps;
    w.ShadeDirection = ShadeDirection;
    w.setFont(Font);
    w.AutoHide = AutoHide;
    w.BorderSize = BorderSize;
    w.Color = Color;
    w.OnAnchorClick = [this](const std::string& anchor) {
        if (OnAnchorClick)
            OnAnchorClick(*this, anchor);
    };
    if (AutoSize) {
        const QSize text = w.MeasureText();
        w.resize(text.width() + 2 * BorderSize + 16, text.height() + 2 * BorderSize + 16);
    }
}

void TMarkupPopup::ShowPopup()
{
    Configure();
    m_window->show();
    m_window->raise();
    MarkupAccessibility::PopupShown(*m_window);
}

void TMarkupPopup::HidePopup()
{
    if (m_window)
        m_window->hide();
}

void TMarkupPopup::SlideIn()
{
    QRect area;
    if (WorkArea)
        area = WorkArea();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int bottom = area.y() + area.height();
    PopupTop = bottom;
    Configure();
    PopupLeft = area.x() + area.width() - m_window->width() - 20;
    ShowPopup();

    const QPointer<TMarkupPopup> self(this);
    // Bounded as well, in case the window system keeps the window from moving where it is told.
    const int steps = m_window->height() / 20 + 1;
    for (int step = 0; step < steps && m_window->y() + m_window->height() > bottom; ++step) {
        if (Wait) {
            Wait(50);
        } else {
            // Other work of the application (timer ticks, clicks) goes on while the window rises.
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // What ran meanwhile may have hidden the window, or slid it in again (a link clicked
        // while it rose shows the next message): each step starts from where the window is now,
        // so a window that has arrived is never moved back down.
        if (!self || !m_window || !m_window->isVisible())
            return;
        const int finalTop = bottom - m_window->height();
        m_window->move(m_window->x(), std::max(m_window->y() - 20, finalTop));
    }
    m_window->move(m_window->x(), bottom - m_window->height());
}
