// The markup controls at the device pixel ratio this program runs at (QT_SCALE_FACTOR, set by
// the test runner): clicks land on what is drawn, and pictures keep the screen's resolution.
#include "markup/QtImageList.h"
#include "markup/TMarkupTreeView.h"
#include "pictures/PictureLabel.h"
#include "pictures/Pictures.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs of columns (device pixels) between rows top and bottom where some pixel matches, as
// [first, last] pairs; columns closer than gap join one run (the letters of a word).
std::vector<std::pair<int, int>> Runs(const QImage& image, int top, int bottom, int gap,
                                      const std::function<bool(QColor)>& match)
{
    // Scans columns left to right and, for each, tests rows top..bottom clamped to the image,
    // stopping at the first matching pixel. A hit column either extends the last run or starts a
    // new one. Example with gap 4: hits at columns 10, 11 and 14 give [10, 14], since 11 >= 14 -
    // 4; a hit at 20 starts a new run, since 14 < 20 - 4.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1) && !any; ++y)
            any = match(image.pixelColor(x, y));
        if (!any)
            continue;
        // A column joins the last run when that run ended no more than gap columns earlier.
        // Columns with no match leave the run open, so small blank gaps between letters do not
        // split it.
        if (!runs.empty() && runs.back().second >= x - gap)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

class ScaledTree : public ::testing::Test
{
protected:
    // Builds one unticked check node and one node with two links. It waits for the window to be
    // exposed before reading the ratio and grabbing the viewport, so the image holds what was
    // drawn on screen. A failed ASSERT here ends SetUp and fails the test.
    void SetUp() override
    {
        m_tree.resize(300, 120);
        m_check = m_tree.AddNode(nullptr, "Jackpot Alert");
        // The box starts unticked, so one click in the toggle test must leave it at CheckTicked.
        m_tree.SetNodeCheck(m_check, false);
        m_links = m_tree.AddNode(nullptr, "<a href=\"l3:12\">Browse</a> / <a href=\"l1:12\">Goto</a>");
        m_tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
        m_ratio = m_tree.devicePixelRatioF();
        // The grab is in device pixels. Every coordinate Runs returns is therefore device-based
        // and goes through Logical before it reaches the tree's logical-coordinate calls.
        m_image = m_tree.viewport()->grab().toImage();
    }
    // At ratio 1.5, Device(4) is 6 and Logical(31) is qRound(20.67), which is 21.
    int Device(int logical) const { return qRound(logical * m_ratio); }
    int Logical(double device) const { return qRound(device / m_ratio); }

    TMarkupTreeView m_tree{nullptr, QString()};
    QTreeWidgetItem* m_check = nullptr;
    QTreeWidgetItem* m_links = nullptr;
    qreal m_ratio = 1;
    QImage m_image;
};

// The two blue runs in the link row are taken as the drawn link words. Probing inside each must
// return that link's target, while the midpoint between them and a point 12 logical pixels past
// the second must return no target.
TEST_F(ScaledTree, ClicksOnDrawnLinksFollowThem)
{
    EXPECT_EQ(m_image.devicePixelRatio(), m_ratio) << "drawn at the screen's resolution";
    const QRect row = m_tree.visualItemRect(m_links);
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 90 && c.green() < 90; };
    // A 4 logical pixel gap joins the letters of a word into one run. The non-blue " / " between
    // the words keeps them as two runs.
    const auto runs = Runs(m_image, Device(row.top()), Device(row.bottom()), Device(4), blue);
    ASSERT_EQ(runs.size(), 2u) << "two links drawn in blue";
    const std::string targets[] = {"l3:12", "l1:12"};
    for (size_t i = 0; i < 2; ++i) {
        // Probes one device pixel inside each end and at the middle, so rounding at the run's
        // edges cannot fall outside the word. For a run [40, 90] the probes are 41, 65 and 89.
        for (const double at : {runs[i].first + 1.0, (runs[i].first + runs[i].second) / 2.0, runs[i].second - 1.0}) {
            SCOPED_TRACE(at);
            EXPECT_EQ(m_tree.AnchorAt(m_links, QPoint(Logical(at), row.center().y())), targets[i]);
        }
    }
    const int gap = Logical((runs[0].second + runs[1].first) / 2.0);
    EXPECT_EQ(m_tree.AnchorAt(m_links, QPoint(gap, row.center().y())), "") << "between the links";
    EXPECT_EQ(m_tree.AnchorAt(m_links, QPoint(Logical(runs[1].second) + 12, row.center().y())), "");
}

TEST_F(ScaledTree, AClickOnTheDrawnBoxTogglesIt)
{
    const QRect row = m_tree.visualItemRect(m_check);
    // Takes the row's colour near the right edge, four device pixels in, as the background. The
    // first run of any other colour is then the leftmost drawn thing in the row, which is expected
    // to be the box.
    const QColor background = m_image.pixelColor(m_image.width() - 4, Device(row.center().y()));
    const auto runs =
        Runs(m_image, Device(row.top()), Device(row.bottom()), Device(2), [&](QColor c) { return c != background; });
    ASSERT_FALSE(runs.empty());
    const int box = Logical((runs.front().first + runs.front().second) / 2.0);
    int toggles = 0;
    // Counts callbacks so the test can prove that exactly one toggle follows one click.
    m_tree.OnCheckBoxClick = [&](TMarkupTreeView&, QTreeWidgetItem*, bool) { ++toggles; };
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, QPoint(box, row.center().y()));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(TMarkupTreeView::ImageIndex(m_check), TMarkupTreeView::CheckTicked);
}

// The label's grab must be exactly the picture rendered at the screen's ratio, composited over the
// window colour, and an icon made at that ratio must still report its 16 by 16 design size.
TEST(ScaledPictures, RenderedAtTheScreensResolution)
{
    PictureLabel label(QStringLiteral("dialog_header"), nullptr);
    label.resize(256, 32);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    const qreal ratio = label.devicePixelRatioF();
    const QImage shown = label.grab().toImage();
    const QImage picture = Pictures::PictureImage(QStringLiteral("dialog_header"), label.size(), ratio);
    EXPECT_EQ(shown.size(), picture.size());
    // The picture over the window's face, as the label shows it.
    QImage expected(picture.size(), QImage::Format_RGB32);
    // The fill goes in first so that transparent parts of the picture show the window colour, as
    // they do in the label.
    expected.fill(label.palette().color(QPalette::Window));
    QPainter(&expected).drawImage(QRect(QPoint(0, 0), picture.size()), picture);
    // Both sides are put in the same format before the pixel-for-pixel comparison.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected)
        << "the picture's own pixels, not a stretched copy";

    QtImageList bank(16, 16);
    bank.Add(Pictures::IconBankImage(0, ratio));
    ASSERT_NE(bank.Image(0), nullptr);
    // The icon is built at the device ratio but reports the logical 16 pixels, whatever the ratio
    // is.
    EXPECT_EQ(bank.Image(0)->Width(), 16) << "takes the room of its design";
    EXPECT_EQ(bank.Image(0)->Height(), 16);
}

} // namespace
