#include "markup/QtCanvas.h"

#include "platform/Codec1252.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <map>
#include <tuple>

namespace {
constexpr int TextFlags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs;

// The classic "Symbol" font's bullet sits at 0xB7; fonts here put a middle dot there.
QString ToDisplay(const MarkupFont& font, const std::string& text)
{
    QString s = Cp1252ToQString(text);
    if (font.Face == "Symbol")
        s.replace(QChar(0xB7), QChar(0x2022));
    return s;
}
} // namespace

QtCanvas::QtCanvas(QPainter& painter, const QPalette& palette, MarkupFont font)
    : m_painter(&painter), m_device(painter.device()), m_palette(palette)
{
    SetFont(font);
}

QtCanvas::QtCanvas(const QPaintDevice* device, const QPalette& palette, MarkupFont font)
    : m_device(device), m_palette(palette)
{
    SetFont(font);
}

MarkupFont QtCanvas::FromQFont(const QFont& font, const QColor& color)
{
    MarkupFont f;
    f.Face = font.family().toStdString();
    f.Size = font.pointSize() > 0 ? font.pointSize() : 9;
    f.Bold = font.bold();
    f.Italic = font.italic();
    f.Underline = font.underline();
    f.StrikeOut = font.strikeOut();
    f.Color = MarkupColor::FromRgb(color.red(), color.green(), color.blue());
    return f;
}

void QtCanvas::SetFont(const MarkupFont& font)
{
    const bool metricsChange = !m_current || font.Face != m_font.Face || font.Size != m_font.Size ||
                               font.Bold != m_font.Bold || font.Italic != m_font.Italic;
    m_font = font;
    m_qfont = QFont(QString::fromStdString(font.Face));
    m_qfont.setPointSize(std::max(1, font.Size));
    m_qfont.setBold(font.Bold);
    m_qfont.setItalic(font.Italic);
    m_qfont.setUnderline(font.Underline);
    m_qfont.setStrikeOut(font.StrikeOut);
    if (metricsChange)
        m_current = &Metrics();
}

const QFontMetrics& QtCanvas::Metrics()
{
    // Shared by all canvases of the GUI thread: controls make a canvas per item they paint,
    // and building metrics is the costly part of measuring.
    using Key = std::tuple<std::string, int, bool, bool, int>;
    static std::map<Key, QFontMetrics> cache;
    const int dpi = PixelsPerInch();
    const Key key{m_font.Face, m_font.Size, m_font.Bold, m_font.Italic, dpi};
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 512)
            cache.clear(); // markup can name any number of fonts; keep the cache bounded
        it = cache.emplace(key, QFontMetrics(m_qfont, const_cast<QPaintDevice*>(m_device))).first;
    }
    return it->second;
}

MarkupSize QtCanvas::TextExtent(const std::string& text)
{
    const QString s = ToDisplay(m_font, text);
    // Without tabs or mnemonics the plain advance is the same and far cheaper than a layout.
    if (!s.contains('\t') && !s.contains('&'))
        return {m_current->horizontalAdvance(s), m_current->height()};
    return {m_current->size(TextFlags, s).width(), m_current->height()};
}

void QtCanvas::DrawText(const MarkupRect& rect, const std::string& text, bool ellipsis)
{
    if (!m_painter)
        return;
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    QString s = ToDisplay(m_font, text);
    const QFontMetrics& fm = *m_current;
    int width = TextExtent(text).Width;
    if (ellipsis && width > rect.Width()) {
        s = fm.elidedText(s, Qt::ElideRight, rect.Width(), TextFlags);
        width = fm.size(TextFlags, s).width();
    }
    const QRect r(rect.Left, rect.Top, rect.Width(), rect.Height());
    m_painter->save();
    m_painter->setClipRect(r, Qt::IntersectClip);
    if (!m_fill.IsNone())
        m_painter->fillRect(QRect(rect.Left, rect.Bottom - fm.height(), width, fm.height()), ToQColor(m_fill));
    m_painter->setFont(m_qfont);
    m_painter->setPen(ToQColor(m_font.Color));
    if (m_font.Orientation == 0 && !s.contains('&') && !s.contains('\t')) {
        m_painter->drawText(QPoint(rect.Left, rect.Bottom - fm.descent()), s);
    } else if (m_font.Orientation != 0) {
        m_painter->translate(rect.Left, rect.Bottom);
        m_painter->rotate(-m_font.Orientation);
        m_painter->drawText(QPoint(0, -fm.descent()), s);
    } else {
        m_painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom | TextFlags, s);
    }
    m_painter->restore();
}

void QtCanvas::FillRect(const MarkupRect& rect, const MarkupColor& color)
{
    if (!m_painter)
        return;
    if (!color.IsNone())
        m_painter->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(color));
}

void QtCanvas::DrawLine(int x1, int y1, int x2, int y2)
{
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setPen(QPen(ToQColor(m_pen), 0));
    m_painter->drawLine(x1, y1, x2, y2);
    m_painter->restore();
}

void QtCanvas::DrawFocusRect(const MarkupRect& rect)
{
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setPen(QPen(ToQColor(MarkupColor::FromSystem(SysWindowText)), 0, Qt::DotLine));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    m_painter->restore();
}

void QtCanvas::DrawPicture(const MarkupPicture& picture, const MarkupRect& dest, const MarkupRect& clip)
{
    if (!m_painter)
        return;
    const auto* qt = dynamic_cast<const QtPicture*>(&picture);
    if (!qt)
        return;
    m_painter->save();
    m_painter->setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()), Qt::IntersectClip);
    m_painter->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), qt->Image());
    m_painter->restore();
}

void QtCanvas::TilePicture(const MarkupPicture& picture, const MarkupRect& area)
{
    const auto* qt = dynamic_cast<const QtPicture*>(&picture);
    if (!m_painter || !qt || area.Width() <= 0 || area.Height() <= 0)
        return;
    // One brush fill, however small the picture is.
    QBrush brush(qt->Image());
    brush.setTransform(QTransform::fromTranslate(area.Left, area.Top));
    m_painter->fillRect(QRect(area.Left, area.Top, area.Width(), area.Height()), brush);
}

const MarkupPicture* QtCanvas::ShellIcon(const std::string& path, bool large)
{
    // By the name only: a path from markup is never opened to sniff its type. Icon numbers of
    // the Windows shell have no counterpart here and draw nothing.
    const QString name = Cp1252ToQString(path);
    bool isNumber = false;
    name.toInt(&isNumber);
    if (isNumber || name.isEmpty())
        return nullptr;
    const QMimeType type = name.endsWith('/') || name.endsWith('\\')
                               ? QMimeDatabase().mimeTypeForName("inode/directory")
                               : QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    const int size = large ? 32 : 16;
    if (icon.isNull())
        return nullptr;
    const QImage image = icon.pixmap(size, size).toImage();
    if (image.isNull())
        return nullptr;
    return &m_icons.emplace_back(image);
}

int QtCanvas::PixelsPerInch() const
{
    return m_device && m_device->logicalDpiY() > 0 ? m_device->logicalDpiY() : 96;
}

MarkupColor QtCanvas::SystemColor(int index) const
{
    using R = QPalette::ColorRole;
    QColor c;
    switch (index) {
    case 1:
        c = m_palette.color(R::Window);
        break;
    case 2:
        c = m_palette.color(R::Highlight);
        break;
    case 3:
        c = m_palette.color(R::Mid);
        break;
    case 4:
        c = m_palette.color(R::Window);
        break;
    case 5:
        c = m_palette.color(R::Base);
        break;
    case 6:
        c = m_palette.color(R::Shadow);
        break;
    case 7:
        c = m_palette.color(R::WindowText);
        break;
    case 8:
        c = m_palette.color(R::Text);
        break;
    case 9:
        c = m_palette.color(R::HighlightedText);
        break;
    case 10:
    case 11:
        c = m_palette.color(R::Window);
        break;
    case 12:
        c = m_palette.color(R::Mid);
        break;
    case 13:
        c = m_palette.color(R::Highlight);
        break;
    case 14:
        c = m_palette.color(R::HighlightedText);
        break;
    case 15:
        c = m_palette.color(R::Button);
        break;
    case 16:
        c = m_palette.color(R::Dark);
        break;
    case 17:
        c = m_palette.color(QPalette::Disabled, R::Text);
        break;
    case 18:
        c = m_palette.color(R::ButtonText);
        break;
    case 19:
        c = m_palette.color(R::WindowText);
        break;
    case 20:
        c = m_palette.color(R::Light);
        break;
    case 21:
        c = m_palette.color(R::Shadow);
        break;
    case 22:
        c = m_palette.color(R::Midlight);
        break;
    case 23:
        c = m_palette.color(R::ToolTipText);
        break;
    case 24:
        c = m_palette.color(R::ToolTipBase);
        break;
    default:
        c = Qt::black;
        break;
    }
    return MarkupColor::FromRgb(c.red(), c.green(), c.blue());
}

QColor QtCanvas::ToQColor(const MarkupColor& color) const
{
    const MarkupColor c = Resolve(color);
    return c.IsNone() ? QColor(Qt::transparent) : QColor(c.Red, c.Green, c.Blue);
}
