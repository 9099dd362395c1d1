// The Qt canvas replays shaped text it keeps from earlier calls. Whatever it keeps, a run must
// come out pixel for pixel as Qt's own text layout draws it, clipped to the run's rectangle, on
// both kinds of target, the first time and every time after.
#include "markup/QtCanvas.h"

#include "markup/DrawMarkup.h"
#include "support/GeneratedAlerts.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {
struct TextRun
{
    const char* Name;
    std::string Text;
    bool Bold = false;
    bool Underline = false;
    bool StrikeOut = false;
    MarkupRect Rect{10, 4, 190, 24};
    MarkupColor Fill{}; // none
};

MarkupFont FontOf(const TextRun& run)
{
    MarkupFont font;
    font.Face = "DejaVu Sans";
    font.Size = 9;
    font.Bold = run.Bold;
    font.Underline = run.Underline;
    font.StrikeOut = run.StrikeOut;
    font.Color = MarkupColor::FromRgb(0x2C, 0x3A, 0x81);
    return font;
}

QImage Blank(QImage::Format format, int height = 40)
{
    QImage image(200, height, format);
    image.fill(QColor(250, 240, 200));
    return image;
}

QImage OnCanvas(const TextRun& run, QImage::Format format)
{
    QImage image = Blank(format);
    QPainter painter(&image);
    QtCanvas canvas(painter, QPalette(), FontOf(run));
    canvas.SetFillColor(run.Fill);
    canvas.DrawText(run.Rect, run.Text, false);
    return image;
}

// Qt's own layout of the same run: single line, bottom-aligned, mnemonics processed, clipped.
QImage AsQtDrawsIt(const TextRun& run, QImage::Format format)
{
    QImage image = Blank(format);
    QPainter painter(&image);
    const MarkupFont f = FontOf(run);
    QFont font(QString::fromStdString(f.Face));
    font.setPointSize(f.Size);
    font.setBold(f.Bold);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeOut);
    const QFontMetrics metrics(font, &image);
    const QString text = QString::fromLatin1(run.Text.c_str());
    const QRect r(run.Rect.Left, run.Rect.Top, run.Rect.Width(), run.Rect.Height());
    painter.setClipRect(r);
    constexpr int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (!run.Fill.IsNone())
        painter.fillRect(
            QRect(r.left(), run.Rect.Bottom - metrics.height(), metrics.size(flags, text).width(), metrics.height()),
            QColor(run.Fill.Red, run.Fill.Green, run.Fill.Blue));
    painter.setFont(font);
    painter.setPen(QColor(f.Color.Red, f.Color.Green, f.Color.Blue));
    if (text.contains('&'))
        painter.drawText(r, Qt::AlignLeft | Qt::AlignBottom | flags, text);
    else
        painter.drawText(QPoint(r.left(), run.Rect.Bottom - metrics.descent()), text);
    return image;
}
} // namespace

TEST(QtCanvasText, KeptTextDrawsAsQtLaysItOut)
{
    const MarkupColor yellow = MarkupColor::FromRgb(255, 255, 0);
    const TextRun runs[] = {
        {.Name = "plain", .Text = "Jackpot Alert"},
        {.Name = "bold", .Text = "Jackpot Alert", .Bold = true},
        {.Name = "underlined, blank at the end", .Text = "Browse ", .Underline = true},
        {.Name = "struck out", .Text = "Tournament", .StrikeOut = true},
        {.Name = "one ampersand from a pair", .Text = "Tom && Jerry"},
        {.Name = "underlined pair", .Text = "Tom && Jerry", .Underline = true},
        {.Name = "mnemonic", .Text = "&Jackpot"},
        {.Name = "behind a fill", .Text = "Deposit Promo", .Fill = yellow},
        {.Name = "wider than its rectangle", .Text = "Special Event Alert", .Rect = {10, 4, 60, 24}},
        {.Name = "lower than its line", .Text = "gjpqy Event", .Underline = true, .Rect = {10, 8, 190, 19}},
        {.Name = "starting left of the target", .Text = "Golden Bingo Palace", .Rect = {-30, 4, 190, 24}},
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        for (const TextRun& run : runs) {
            SCOPED_TRACE(std::string(run.Name) + (format == QImage::Format_RGB32 ? ", opaque" : ", with alpha"));
            const QImage expected = AsQtDrawsIt(run, format);
            ASSERT_NE(expected, Blank(format)) << "the run draws nothing";
            EXPECT_EQ(OnCanvas(run, format), expected) << "first draw";
            EXPECT_EQ(OnCanvas(run, format), expected) << "drawn again from what the canvas kept";
        }
    }
}

TEST(QtCanvasText, MeasuresAsQtDoes)
{
    QImage image = Blank(QImage::Format_ARGB32_Premultiplied);
    const TextRun runs[] = {{.Name = "plain", .Text = "Jackpot Alert"},
                            {.Name = "bold", .Text = "Jackpot Alert", .Bold = true},
                            {.Name = "pair", .Text = "Tom && Jerry"}};
    for (const TextRun& run : runs) {
        SCOPED_TRACE(run.Name);
        QtCanvas canvas(&image, QPalette(), FontOf(run));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(9);
        font.setBold(run.Bold);
        const QFontMetrics metrics(font, &image);
        const QString text = QString::fromLatin1(run.Text.c_str());
        const int width =
            text.contains('&') ? metrics.size(Qt::TextShowMnemonic, text).width() : metrics.horizontalAdvance(text);
        for (int again = 0; again < 2; ++again) {
            const MarkupSize size = canvas.TextExtent(run.Text);
            EXPECT_EQ(size.Width, width);
            EXPECT_EQ(size.Height, metrics.height());
        }
    }
}

// The canvas holds the glyphs and lines of consecutive runs to draw them together; the pixels
// must be those of drawing each run at once, in order, wherever runs overlap or lines meet the
// next run's glyphs.
TEST(QtCanvasText, HeldRunsDrawAsEachRunAlone)
{
    struct Word
    {
        const char* Text;
        bool Underline = false;
        MarkupColor Color = MarkupColor::FromRgb(0, 0, 0);
        MarkupColor Fill{};
        int Baseline = 24; // bottom of the run's rectangle
        int Back = 0;      // drawn this far left of where the run before ended
        int At = -1;       // or drawn from here
    };
    const MarkupColor maroon = MarkupColor::FromRgb(150, 40, 70);
    const MarkupColor black = MarkupColor::FromRgb(0, 0, 0);
    const Word words[] = {
        {"[ ", true},
        {"history ", true},
        {"]", true},
        {"gjpqy ", true, maroon},
        {"gjpqy ", false, maroon},
        {"Jackpot ", false, maroon, MarkupColor::FromRgb(255, 255, 0), 24, 6}, // over the run before
        {"rises ", false},
        {"with", false, black, {}, 16},
        {"every ", true, black, {}, 40, 0, 2}, // a second row
        {"game", false, black, {}, 40},
        {"Alert ", true, maroon, {}, 40},
        {"gjpqy", false, maroon, {}, 40, 30}, // through the underline before it
        // Runs of one font and colour are drawn together, runs of others apart: black, maroon,
        // black, each over the one before, must not draw the second black one before the maroon.
        {"moon ", false, black, {}, 56, 0, 2},
        {"nerve ", false, maroon, {}, 56, 5},
        {"mind", false, black, {}, 56, 5},
    };
    const auto draw = [&](QImage::Format format, bool oneCanvas) {
        QImage image = Blank(format, 60);
        QPainter painter(&image);
        std::optional<QtCanvas> shared;
        int x = 2;
        for (const Word& w : words) {
            x = w.At >= 0 ? w.At : x - w.Back;
            TextRun run{.Name = w.Text, .Text = w.Text, .Underline = w.Underline};
            MarkupFont font = FontOf(run);
            font.Color = w.Color;
            std::optional<QtCanvas> own;
            QtCanvas& canvas = oneCanvas ? (shared ? *shared : shared.emplace(painter, QPalette(), font))
                                         : own.emplace(painter, QPalette(), font);
            canvas.SetFont(font);
            canvas.SetFillColor(w.Fill);
            canvas.DrawText({x, 2, 198, w.Baseline}, w.Text, false);
            // A step less than the width, so that neighbours overlap a little.
            x += std::max(1, canvas.TextExtent(w.Text).Width - 2);
        }
        return image;
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        SCOPED_TRACE(format == QImage::Format_RGB32 ? "opaque" : "with alpha");
        EXPECT_EQ(draw(format, true), draw(format, false));
    }
}

// The same through the engine: a wrapped paragraph with links, fonts, colours and a fill, and
// generated alert texts, whose words in several fonts and colours are held apart and drawn out of
// their order wherever no pixels meet.
TEST(QtCanvasText, HeldMarkupDrawsAsEachRunAlone)
{
    // Draws every run at once, as the canvas did before it held any.
    class RunByRun : public QtCanvas
    {
    public:
        using QtCanvas::QtCanvas;
        void DrawText(const MarkupRect& rect, const std::string& text, bool ellipsis) override
        {
            QtCanvas::DrawText(rect, text, ellipsis);
            Flush();
        }
    };
    struct Text
    {
        std::string Name;
        std::string Markup;
        int Width;
    };
    std::vector<Text> texts = {
        {"alert with a fill",
         "<P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\">[ history ]</font></a>&nbsp;"
         "<a href=\"close\">[ close ]</a></p><a href=\"x\"><b>PROGRESSIVE JACKPOT</b></a><br>"
         "<font color=\"clGray\">13/12/2026 01:15:00</font><br><font face=\"DejaVu Serif\" size=\"11\">The "
         "<i>progressive</i> jackpot <s>in the</s> Golden room now stands at &euro;12,500 &amp; rises with "
         "<font bgcolor=\"clYellow\">every game</font> played tonight, <u>gjpqy gjpqy</u> gjpqy.</font>",
         194}};
    const std::vector<GeneratedAlert> generated = GenerateAlerts(40, 27);
    for (size_t i = 0; i < generated.size(); ++i)
        texts.push_back({"generated alert #" + std::to_string(i), generated[i].Markup, generated[i].Width});
    MarkupOptions options;
    options.WordWrap = true;
    const MarkupFont font = FontOf({.Name = "", .Text = ""});
    for (const Text& text : texts) {
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            SCOPED_TRACE(text.Name + (format == QImage::Format_RGB32 ? ", opaque" : ", with alpha"));
            QImage held(text.Width + 12, 600, format);
            held.fill(QColor(250, 240, 200));
            QImage alone = held;
            const MarkupRect rect{6, 2, 6 + text.Width, 598};
            {
                QPainter painter(&held);
                QtCanvas canvas(painter, QPalette(), font);
                DrawMarkup(canvas, text.Markup, rect, options);
            }
            {
                QPainter painter(&alone);
                RunByRun canvas(painter, QPalette(), font);
                DrawMarkup(canvas, text.Markup, rect, options);
            }
            EXPECT_EQ(held, alone);
        }
    }
}
