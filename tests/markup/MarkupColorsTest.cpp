// The markup controls on a dark desktop palette: every text stays readable. Markup colours stay
// as set, so the controls keep the light background they are designed on, and text without a
// colour of its own follows that background.
#include "markup/TMarkupListBox.h"
#include "markup/TMarkupPopup.h"
#include "markup/TMarkupTreeView.h"
#include "platform/DesktopOpener.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double Luminance(QColor c)
{
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The best contrast any pixel of area has with background: that of the text's full strokes.
double InkContrast(const QImage& image, const QRect& area, QColor background)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, Contrast(image.pixelColor(x, y), background));
    }
    return best;
}

struct Readable
{
    double background; // luminance of the background
    double ink;        // contrast of the text with it
};

class DarkPalette : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = QApplication::palette();
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, QColor(42, 42, 42));
        dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
        dark.setColor(QPalette::ToolTipBase, QColor(53, 53, 53));
        dark.setColor(QPalette::ToolTipText, Qt::white);
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::Button, QColor(53, 53, 53));
        dark.setColor(QPalette::ButtonText, Qt::white);
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(QPalette::HighlightedText, Qt::black);
        QApplication::setPalette(dark);
    }
    void TearDown() override { QApplication::setPalette(m_saved); }

    // Background and ink of a text drawn in area of widget; the background is read at (x, y).
    static Readable Measure(QWidget& widget, const QRect& area, QPoint background)
    {
        const QImage image = widget.grab().toImage().scaled(widget.size());
        const QColor bg = image.pixelColor(background);
        return {Luminance(bg), InkContrast(image, area, bg)};
    }

private:
    QPalette m_saved;
};

TEST_F(DarkPalette, TreeKeepsItsLightBackgroundAndEveryTextReadable)
{
    TMarkupTreeView tree(nullptr, QString());
    tree.resize(240, 120);
    QTreeWidgetItem* site = tree.AddNode(nullptr, "<font color=\"#2C3A81\">Bingo Hall</font>");
    QTreeWidgetItem* plain = tree.AddNode(nullptr, "plain words");
    QTreeWidgetItem* chosen = tree.AddNode(nullptr, "chosen words");
    tree.setCurrentItem(chosen);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    for (QTreeWidgetItem* node : {site, plain, chosen}) {
        SCOPED_TRACE(TMarkupTreeView::NodeText(node));
        const QRect row = tree.visualItemRect(node).translated(tree.viewport()->pos());
        const QRect text(row.left() + 2, row.top(), 80, row.height());
        const bool selected = node == chosen;
        const Readable r = Measure(tree, text, selected ? text.topLeft() : QPoint(tree.width() - 8, row.center().y()));
        if (!selected) {
            EXPECT_GT(r.background, 0.8) << "light background";
        }
        EXPECT_GE(r.ink, 4.5);
    }
}

TEST_F(DarkPalette, ConversationLinesStayReadable)
{
    struct : DesktopOpener
    {
        bool Open(const std::string&) override { return true; }
    } opener;
    TMarkupListBox list(opener, nullptr, QString());
    list.resize(240, 100);
    list.AddItem("<font color=\"clBlack\"><b>demo (14:05:01): </b></font>");
    list.AddItem("For your security");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QRect item = list.visualItemRect(list.item(row)).translated(list.viewport()->pos());
        const Readable r = Measure(list, QRect(item.left() + 2, item.top(), 100, item.height()),
                                   {list.width() - 8, item.center().y()});
        EXPECT_GT(r.background, 0.8);
        EXPECT_GE(r.ink, 4.5);
    }
}

TEST_F(DarkPalette, PopupTextWithoutColourFollowsItsLightBackground)
{
    QWidget owner;
    TMarkupPopup popup(&owner, QString());
    popup.PopupWidth = 200;
    popup.PopupHeight = 60;
    popup.SetText({"plain words"});
    popup.ShowPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.Window()));
    const Readable r = Measure(*popup.Window(), QRect(6, 2, 90, 24), {190, 50});
    EXPECT_GT(r.background, 0.8);
    EXPECT_GE(r.ink, 4.5);
}

} // namespace
