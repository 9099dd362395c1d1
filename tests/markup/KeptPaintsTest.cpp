// A kept paint is made again from the painter calls it recorded. Whatever is kept, every paint
// must come out pixel for pixel as laying the markup out again draws it, and any input that
// changes the paint must be heeded.
#include "markup/KeptPaints.h"

#include "markup/DrawMarkup.h"
#include "markup/KeptPixels.h"
#include "markup/QtCanvas.h"
#include "markup/QtImageList.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace {
const std::string Alert =
    "<P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\">[ history ]</font></a>&nbsp;"
    "<a href=\"close\">[ close ]</a></p><a href=\"x\"><b>PROGRESSIVE JACKPOT</b></a><br>"
    "<font color=\"clGray\">13/12/2026 01:15:00</font><br>The <i>progressive</i> jackpot <s>in the</s> "
    "Golden room now stands at &euro;12,500 &amp; rises with <font bgcolor=\"clYellow\">every game</font> "
    "played <font color=\"clWindowText\">tonight</font>, <u>gjpqy gjpqy</u> gjpqy.";

// Everything one paint depends on; a test changes one part at a time.
struct Paint
{
    std::string Markup = Alert;
    MarkupRect Rect{6, 2, 200, 215};
    MarkupOptions Options = [] {
        MarkupOptions o;
        o.WordWrap = true;
        return o;
    }();
    MarkupFont Font = [] {
        MarkupFont f;
        f.Face = "DejaVu Sans";
        f.Size = 9;
        return f;
    }();
    MarkupColor Fill{};
    QPalette Palette;
    qreal Ratio = 1; // device pixels per pixel
    std::function<void(QPainter&)> Prepare = [](QPainter&) {};
};

struct Drawn
{
    QImage Image;
    MarkupResult Result;
};

Drawn Draw(const Paint& p, bool kept, QImage::Format format = QImage::Format_RGB32)
{
    Drawn d{QImage(QSize(210, 220) * p.Ratio, format), {}};
    d.Image.setDevicePixelRatio(p.Ratio);
    d.Image.fill(QColor(250, 240, 200));
    QPainter painter(&d.Image);
    p.Prepare(painter);
    QtCanvas canvas(painter, p.Palette, p.Font);
    canvas.SetFillColor(p.Fill);
    d.Result =
        kept ? DrawMarkupKept(canvas, p.Markup, p.Rect, p.Options) : DrawMarkup(canvas, p.Markup, p.Rect, p.Options);
    return d;
}

void ExpectSame(const Drawn& kept, const Drawn& laidOut)
{
    EXPECT_EQ(kept.Image, laidOut.Image);
    EXPECT_EQ(kept.Result.Width, laidOut.Result.Width);
    EXPECT_EQ(kept.Result.Height, laidOut.Result.Height);
    EXPECT_EQ(kept.Result.LinkCount, laidOut.Result.LinkCount);
    EXPECT_EQ(kept.Result.FocusAnchor, laidOut.Result.FocusAnchor);
}
} // namespace

// Every kind of painter call the canvas makes: held and clipped runs, fills, lines, laid-out
// runs with mnemonics and tabs, a cut line, a focus rectangle; under a painter that has a clip
// and a translation of its own, on both kinds of target.
TEST(KeptPaints, RepeatedPaintsDrawAsLayingOutAgain)
{
    const struct
    {
        const char* Name;
        std::function<void(Paint&)> Change;
    } rows[] = {
        {"wrapped alert", [](Paint&) {}},
        {"mnemonics and tabs", [](Paint& p) { p.Markup = "Tab\there &Alert &&co<br><u>Under&line</u>"; }},
        {"cut with an ellipsis",
         [](Paint& p) {
             p.Options.WordWrap = false;
             p.Markup = "A line far too long for the rectangle it is drawn in, so it ends in dots";
         }},
        {"focused link", [](Paint& p) { p.Options.FocusLink = 1; }},
        {"hovered link",
         [](Paint& p) {
             p.Options.HoverStyle = true;
             p.Options.HoverLink = 3;
             p.Options.HoverColor = MarkupColor::FromRgb(200, 220, 255);
         }},
        {"painter clipped and moved",
         [](Paint& p) {
             p.Prepare = [](QPainter& painter) {
                 painter.setClipRect(20, 10, 150, 120);
                 painter.translate(3, 5);
             };
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Paint p;
        row.Change(p);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            const Drawn laidOut = Draw(p, false, format);
            ExpectSame(Draw(p, true, format), laidOut); // recorded
            ExpectSame(Draw(p, true, format), laidOut); // made again
        }
    }
}

// Each row differs from a kept paint in one input only.
TEST(KeptPaints, EveryInputThatChangesThePaintIsHeeded)
{
    Paint base;
    base.Markup += " <blink>Hurry!</blink>";
    base.Options.HoverStyle = true;
    base.Options.BlinkVisible = false;
    base.Fill = MarkupColor::FromRgb(250, 240, 200);
    const struct
    {
        const char* Name;
        std::function<void(Paint&)> Change;
    } rows[] = {
        {"text", [](Paint& p) { p.Markup += " More."; }},
        {"rectangle", [](Paint& p) { p.Rect.Right -= 30; }},
        {"hovered link", [](Paint& p) { p.Options.HoverLink = 2; }},
        {"focused link", [](Paint& p) { p.Options.FocusLink = 0; }},
        {"selection", [](Paint& p) { p.Options.Selected = true; }},
        {"link colour", [](Paint& p) { p.Options.URLColor = MarkupColor::FromRgb(0, 128, 0); }},
        {"blink", [](Paint& p) { p.Options.BlinkVisible = true; }},
        {"base font", [](Paint& p) { p.Font.Bold = true; }},
        {"base colour", [](Paint& p) { p.Font.Color = MarkupColor::FromRgb(0, 0, 160); }},
        {"fill", [](Paint& p) { p.Fill = MarkupColor::FromRgb(0, 160, 0); }},
        {"palette",
         [](Paint& p) {
             for (const auto role : {QPalette::WindowText, QPalette::Text})
                 p.Palette.setColor(role, QColor(200, 0, 0));
         }},
        {"painter moved", [](Paint& p) { p.Prepare = [](QPainter& painter) { painter.translate(0, 9); }; }},
    };
    Draw(base, true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Paint p = base;
        row.Change(p);
        const Drawn laidOut = Draw(p, false);
        EXPECT_NE(laidOut.Image, Draw(base, false).Image);
        ExpectSame(Draw(p, true), laidOut);
        ExpectSame(Draw(base, true), Draw(base, false));
    }
}

// Pictures can arrive after a paint (a site's logo is fetched later): a paint that names one is
// laid out every time.
TEST(KeptPaints, APictureThatArrivesLaterIsDrawn)
{
    QtImageList images(16, 16);
    Paint p;
    p.Markup = "<img src=\"idx:0\"> Logo";
    p.Options.Images = &images;
    const Drawn before = Draw(p, true);
    QImage logo(16, 16, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::red);
    images.Add(logo);
    const Drawn after = Draw(p, true);
    ExpectSame(after, Draw(p, false));
    EXPECT_NE(after.Image, before.Image);
}

// What a control may paint beneath the text: a gradient and a focus rectangle across it.
void ShadedBackground(QPainter& painter)
{
    QLinearGradient shade(0, 0, 0, 220);
    shade.setColorAt(0, QColor(255, 255, 230));
    shade.setColorAt(1, QColor(120, 160, 255));
    painter.fillRect(0, 0, 210, 220, shade);
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    painter.drawRect(4, 30, 150, 40);
}

// A kept paint's pixels are copied back instead of painting again, but only over what they were
// kept over: painted over a flat fill, then over a shaded one, then at twice the resolution and
// back, each paint equals a fresh one, on both kinds of target.
TEST(KeptPaints, KeptPixelsEqualPaintingAfresh)
{
    const struct
    {
        const char* Name;
        std::function<void(Paint&)> Change;
    } rows[] = {
        {"wrapped alert", [](Paint&) {}},
        {"hovered link",
         [](Paint& p) {
             p.Options.HoverStyle = true;
             p.Options.HoverLink = 1;
             p.Options.HoverColor = MarkupColor::FromRgb(200, 220, 255);
         }},
        {"selected", [](Paint& p) { p.Options.Selected = true; }},
        {"focused link and a fill",
         [](Paint& p) {
             p.Options.FocusLink = 2;
             p.Fill = MarkupColor::FromRgb(255, 255, 255);
         }},
    };
    const struct
    {
        bool Shaded;
        qreal Ratio;
    } paints[] = {{false, 1}, {false, 1}, {false, 1}, {true, 1}, {true, 1}, {false, 2}, {false, 2}, {false, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            for (size_t i = 0; i < std::size(paints); ++i) {
                SCOPED_TRACE(i);
                Paint p;
                row.Change(p);
                p.Ratio = paints[i].Ratio;
                if (paints[i].Shaded)
                    p.Prepare = ShadedBackground;
                ExpectSame(Draw(p, true, format), Draw(p, false, format));
            }
        }
    }
}

// Kept pixels are put back only over the same pixels at the same place on a painter that would
// paint all of them; otherwise nothing is drawn and the paint is made afresh.
TEST(KeptPixels, PutBackOnlyWhereCopyingEqualsPainting)
{
    const auto paint = [](QPainter& painter) {
        painter.setPen(QColor(0, 0, 128));
        painter.drawText(QPoint(10, 30), QStringLiteral("Jackpot"));
    };
    const QRect area(5, 10, 80, 30);
    const auto target = [](const QColor& background) {
        QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        return image;
    };
    const QColor background(250, 240, 200);
    KeptPixels kept;
    {
        QImage image = target(background);
        QPainter painter(&image);
        ASSERT_TRUE(kept.Before(painter, area));
        paint(painter);
        kept.After(painter);
    }
    const struct
    {
        const char* Name;
        QColor Background;
        std::function<void(QPainter&)> Prepare;
        bool Put;
    } rows[] = {
        {"same pixels", background, [](QPainter&) {}, true},
        {"other pixels beneath", QColor(250, 240, 201), [](QPainter&) {}, false},
        {"clipped", background, [](QPainter& p) { p.setClipRect(0, 0, 40, 60); }, false},
        {"moved", background, [](QPainter& p) { p.translate(1, 0); }, false},
        {"half transparent", background, [](QPainter& p) { p.setOpacity(0.5); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QImage put = target(row.Background);
        QImage fresh = put;
        {
            QPainter painter(&put);
            row.Prepare(painter);
            EXPECT_EQ(kept.Put(painter), row.Put);
        }
        if (row.Put) {
            QPainter painter(&fresh);
            paint(painter);
        }
        EXPECT_EQ(put, fresh);
    }
    // A repaint of part of a widget cannot be kept, and leaves what was kept for the next whole one.
    QImage image = target(background);
    QPainter painter(&image);
    painter.setClipRect(0, 0, 40, 60);
    EXPECT_FALSE(kept.Before(painter, area));
    painter.setClipping(false);
    EXPECT_TRUE(kept.Put(painter));
}
