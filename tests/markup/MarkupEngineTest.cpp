// Layout of the markup engine checked to the pixel on the test canvas: Tahoma 8 there is 6
// pixels per character (7 in bold) and 14 pixels per line; lines start one pixel right of the
// area's left edge.
#include "markup/DrawMarkup.h"
#include "markup/StripMarkup.h"
#include "markup/TestCanvas.h"
#include "markup/TestImageList.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {
using Op = TestCanvas::Op;

// Reference colours for comparing the font and fill colours of recorded operations.
const MarkupColor Black = MarkupColor::FromRgb(0, 0, 0);
const MarkupColor Red = MarkupColor::FromRgb(255, 0, 0);
const MarkupColor Blue = MarkupColor::FromRgb(0, 0, 255);

// Returns a picture only for an exact name; any other name gives nullptr, and the engine then
// draws nothing and leaves no room.
class NamedPictures : public PictureContainer
{
public:
    // A second Add under the same name replaces the first picture.
    void Add(const std::string& name, int w, int h) { m_pictures[name] = std::make_unique<TestPicture>(name, w, h); }
    const MarkupPicture* Find(const std::string& name) const override
    {
        auto it = m_pictures.find(name);
        return it == m_pictures.end() ? nullptr : it->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<TestPicture>> m_pictures;
};

struct Drawn
{
    // The engine's result, then the text operations alone, then every operation in drawing order.
    MarkupResult Result;
    std::vector<Op> Texts;
    std::vector<Op> All;
};

class MarkupEngine : public ::testing::Test
{
protected:
    Drawn Render(const std::string& text, MarkupOptions options = {}, MarkupRect rect = {0, 0, 200, 100})
    {
        // Fills in the fixture's image list and pictures only where the caller left them null; the
        // canvas is cleared so each Drawn holds one call's operations.
        if (!options.Images)
            options.Images = &m_images;
        if (!options.NamedPictures)
            options.NamedPictures = &m_named;
        m_canvas.Clear();
        Drawn d;
        d.Result = DrawMarkup(m_canvas, text, rect, options);
        d.Texts = m_canvas.Texts();
        d.All = m_canvas.Ops();
        return d;
    }
    // Picks out the picture operations in the order they were drawn.
    static std::vector<Op> Pictures(const Drawn& d)
    {
        std::vector<Op> out;
        for (const Op& op : d.All) {
            if (op.Type == Op::Kind::Picture)
                out.push_back(op);
        }
        return out;
    }

    TestCanvas m_canvas;
    // Every idx row relies on this: idx:12 draws and idx:13 does not, and each entry is 16 by 16
    // at 96 pixels per inch.
    TestImageList m_images{13, 16, 16};
    NamedPictures m_named;
};

std::string Joined(const std::vector<Op>& ops)
{
    // Runs joined with "|" give one string that is easy to compare and to print on failure.
    std::string out;
    for (const Op& op : ops)
        out += (out.empty() ? "" : "|") + op.Text;
    return out;
}

// Each drawn run: its text, its left edge and its bottom.
struct RunAt
{
    std::string Text;
    int Left;
    int Bottom;
};

TEST_F(MarkupEngine, LaysOutRunsAndLines)
{
    MarkupOptions wrap;
    wrap.WordWrap = true;
    struct Row
    {
        const char* Name;
        std::string Text;
        MarkupOptions Options;
        MarkupRect Rect;
        std::vector<RunAt> Runs;
        int Width;
        int Height;
    };
    const MarkupRect area{0, 0, 200, 100};
    const MarkupRect narrow{0, 0, 61, 100}; // 60 pixels of line: ten characters
    const std::vector<Row> rows = {
        {"bold word then plain", "<b>Bold</b> plain", {}, area, {{"Bold", 1, 14}, {" plain", 29, 14}}, 64, 14},
        {"closing bold alone changes nothing", "a</b>b", {}, area, {{"a", 1, 14}, {"b", 7, 14}}, 12, 14},
        {"br starts a line", "one<br>two", {}, area, {{"one", 1, 14}, {"two", 1, 28}}, 18, 28},
        {"carriage return is a br, line feed vanishes",
         "one\r\ntwo",
         {},
         area,
         {{"one", 1, 14}, {"two", 1, 28}},
         18,
         28},
        {"word wrap breaks between words",
         "hello world again",
         wrap,
         narrow,
         {{"hello ", 1, 14}, {"world ", 1, 28}, {"again", 1, 42}},
         30,
         42},
        {"without word wrap one line cut with ellipsis",
         "hello world again",
         {},
         narrow,
         {{"hello w...", 1, 14}},
         102,
         14},
        {"without word wrap br still breaks", "ab<br>cd", {}, narrow, {{"ab", 1, 14}, {"cd", 1, 28}}, 12, 28},
        {"a run that does not fit drops the rest",
         "abcd <b>efghijkl</b><br>next",
         {},
         narrow,
         {{"abcd ", 1, 14}, {"e...", 31, 14}},
         86,
         14},
        {"a word is not broken at a tag",
         "ab<b>cdefghi</b>",
         wrap,
         narrow,
         {{"ab", 1, 14}, {"cdefghi", 13, 14}},
         61,
         14},
        {"right alignment", "<p align=\"right\">ab</p>", {}, area, {{"ab", 188, 14}}, 12, 14},
        {"centre alignment", "<p align=\"center\">ab</p>", {}, area, {{"ab", 94, 14}}, 12, 14},
        {"alignment stays for the next lines",
         "<p align=\"right\">ab</p>cd",
         {},
         area,
         {{"ab", 188, 14}, {"cd", 188, 28}},
         12,
         28},
        {"paragraph indent", "<p indent=\"10\">ab", {}, area, {{"ab", 11, 14}}, 12, 14},
        {"subscript makes room below", "a<sub>b</sub>c", {}, area, {{"a", 1, 14}, {"b", 7, 17}, {"c", 13, 14}}, 18, 17},
        {"superscript makes room above", "a<sup>b</sup>", {}, area, {{"a", 1, 17}, {"b", 7, 14}}, 12, 17},
        {"ind moves to its x", "<ind x=\"10\">text</ind>", {}, area, {{"text", 11, 14}}, 34, 14},
        {"ind behind wider text does nothing",
         "abcdef<ind x=\"10\">x",
         {},
         area,
         {{"abcdef", 1, 14}, {"x", 37, 14}},
         42,
         14},
        {"site node draws only the name",
         "<!-i12--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Bingo Hall</font>",
         {},
         area,
         {{"Bingo Hall", 1, 15}},
         70,
         15},
        {"hidden tag with > shows the rest of its content", "<!-a>b-->Name", {}, area, {{"b-->Name", 1, 14}}, 48, 14},
        {"z hides its text without width", "a<z>secret</z>b", {}, area, {{"a", 1, 14}, {"b", 7, 14}}, 12, 14},
        {"unknown tags are skipped", "a<span class=\"x\">b</span>", {}, area, {{"a", 1, 14}, {"b", 7, 14}}, 12, 14},
        {"unterminated tag drops the rest", "ab<font", {}, area, {{"ab", 1, 14}}, 12, 14},
        {"line spacing adds to every line",
         "a<br>b",
         [] {
             MarkupOptions o;
             o.LineSpacing = 3;
             return o;
         }(),
         area,
         {{"a", 1, 17}, {"b", 1, 34}},
         6,
         34},
        {"drawing stops below the area", "1<br>2<br>3<br>4", {}, {0, 0, 200, 30}, {{"1", 1, 14}, {"2", 1, 28}}, 6, 28},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const Drawn d = Render(row.Text, row.Options, row.Rect);
        // The count is checked first so the index below stays in range; the joined runs show what
        // was drawn.
        ASSERT_EQ(d.Texts.size(), row.Runs.size()) << Joined(d.Texts);
        for (size_t i = 0; i < row.Runs.size(); ++i) {
            EXPECT_EQ(d.Texts[i].Text, row.Runs[i].Text);
            EXPECT_EQ(d.Texts[i].Rect.Left, row.Runs[i].Left) << row.Runs[i].Text;
            EXPECT_EQ(d.Texts[i].Rect.Bottom, row.Runs[i].Bottom) << row.Runs[i].Text;
        }
        EXPECT_EQ(d.Result.Width, row.Width);
        EXPECT_EQ(d.Result.Height, row.Height);
    }
}

TEST_F(MarkupEngine, MeasureOnlyDrawsNothingAndMeasuresEveryLine)
{
    MarkupOptions measure;
    measure.MeasureOnly = true;
    const Drawn d = Render("1<br>2<br>3<br>4<br><b>wide text</b>", measure, {0, 0, 200, 30});
    EXPECT_TRUE(d.All.empty());
    // Unlike plain drawing, measuring goes past the 30-pixel area: five lines of 14, and the width
    // of the widest line, nine bold characters at 7 pixels.
    EXPECT_EQ(d.Result.Height, 5 * 14);
    EXPECT_EQ(d.Result.Width, 9 * 7);
    EXPECT_EQ(Render("", measure).Result.Height, 14) << "never lower than the font";
}

TEST_F(MarkupEngine, ListsDrawBulletsPerLevel)
{
    const Drawn d = Render("<ul><li>one</li><ul><li>two</li></ul></ul>after");
    // "<ul>" ends an empty first line; each "</li>" ends an item line.
    ASSERT_EQ(Joined(d.Texts), "\xB7|one|o|two|after");
    // The bullet is its own run in the Symbol face.
    EXPECT_EQ(d.Texts[0].Font.Face, "Symbol");
    EXPECT_EQ(d.Texts[0].Rect.Left, 1);
    // Each level adds 12 pixels: the level-one text at 13, the level-two bullet at 13 and its text
    // at 25. The text after the lists goes back to 1.
    EXPECT_EQ(d.Texts[1].Rect.Left, 13);
    EXPECT_EQ(d.Texts[2].Rect.Left, 13); // second level: the bullet in the last 12 of 24 pixels
    EXPECT_EQ(d.Texts[3].Rect.Left, 25);
    EXPECT_EQ(d.Texts[4].Rect.Left, 1);

    const Drawn two = Render("<ul><li>a<li>b");
    EXPECT_EQ(Joined(two.Texts), "\xB7|a|\xB7|b") << "a second item on a line starts the next line";
}

TEST_F(MarkupEngine, ImagesTakeTheirSizeOrDrawNothing)
{
    m_named.Add("logo", 50, 30);
    struct Row
    {
        const char* Name;
        std::string Text;
        int Ppi;
        std::vector<std::pair<std::string, MarkupRect>> Pictures;
        int TextLeft; // of the run "x" after the image
        int Height;
    };
    const std::vector<Row> rows = {
        {"image list entry", "<img src=\"idx:1\">x", 96, {{"idx:1", {1, 0, 17, 16}}}, 17, 16},
        {"index in any case", "<IMG SRC=\"IDX:12\">x", 96, {{"idx:12", {1, 0, 17, 16}}}, 17, 16},
        {"scaled by pixels per inch", "<img src=\"idx:1\">x", 192, {{"idx:1", {1, 0, 33, 32}}}, 33, 32},
        {"index beyond the list draws nothing", "<img src=\"idx:13\">x", 96, {}, 1, 14},
        {"named picture at natural size", "<img src=\"logo\">x", 96, {{"logo", {1, 0, 51, 30}}}, 51, 30},
        {"named picture stretched",
         "<img src=\"logo\" width=\"20\" height=\"10\">x",
         96,
         {{"logo", {1, 0, 21, 10}}},
         21,
         14},
        {"image list entry keeps the list's size",
         "<img src=\"idx:1\" width=\"40\" height=\"30\">x",
         96,
         {{"idx:1", {1, 0, 17, 16}}},
         17,
         16},
        {"shell icon keeps its size",
         "<img src=\"lsys:/tmp\" width=\"8\" height=\"8\">x",
         96,
         {{"lsys:/tmp", {1, 0, 33, 32}}},
         33,
         32},
        {"missing picture takes no room", "<img src=\"nothing\">x", 96, {}, 1, 14},
        {"address without a cache draws nothing", "<img src=\"file://x.gif\">x", 96, {}, 1, 14},
        {"shell icons",
         "<img src=\"ssys:/tmp/a.txt\"><img src=\"LSYS:/tmp\">x",
         96,
         {{"ssys:/tmp/a.txt", {1, 0, 17, 16}}, {"lsys:/tmp", {17, 0, 49, 32}}},
         49,
         32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        m_canvas.SetPixelsPerInch(row.Ppi);
        const Drawn d = Render(row.Text);
        const std::vector<Op> pictures = Pictures(d);
        ASSERT_EQ(pictures.size(), row.Pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].Text, row.Pictures[i].first);
            EXPECT_EQ(pictures[i].Rect, row.Pictures[i].second);
        }
        ASSERT_EQ(d.Texts.size(), 1u);
        EXPECT_EQ(d.Texts[0].Rect.Left, row.TextLeft);
        EXPECT_EQ(d.Result.Height, row.Height);
    }
    // The pixels per inch go back to the fixture's 96 once the rows are done.
    m_canvas.SetPixelsPerInch(96);
}

TEST_F(MarkupEngine, ImageThatDoesNotFitMovesToTheNextLine)
{
    // Thirty pixels of line: "abcd" ends at 25 and the 16-pixel image would end at 41, so it
    // starts the next line at 14 and ends at 30.
    const Drawn d = Render("abcd<img src=\"idx:0\">", {}, {0, 0, 31, 100});
    const std::vector<Op> pictures = Pictures(d);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].Rect, (MarkupRect{1, 14, 17, 30}));
    EXPECT_EQ(d.Result.Height, 30);

    // Top alignment lifts the text of the line to the top of the image.
    const Drawn top = Render("<img src=\"idx:0\" align=\"top\">x");
    ASSERT_EQ(top.Texts.size(), 1u);
    // The image is 16 high, yet with top alignment the text bottom stays at 14 rather than 16.
    EXPECT_EQ(top.Texts[0].Rect.Bottom, 14);
}

TEST_F(MarkupEngine, EntitiesAndMnemonics)
{
    struct Row
    {
        const char* Name;
        std::string Text;
        std::string Shown;
        int Mnemonic;
        bool Bold;
    };
    const std::vector<Row> rows = {
        {"&amp; shows one ampersand", "Fish &amp; Chips", "Fish & Chips", -1, false},
        {"entities in any case", "A &AMP; B &Copy;", "A & B \xA9", -1, false},
        {"a lone & underlines the next character", "&Save", "Save", 0, false},
        {"&lt; and &gt; never open a tag", "&lt;b&gt;x", "<b>x", -1, false},
        {"nested entity resolves again", "&amp;amp;", "&", -1, false},
        {"quote, euro and trade mark", "&quot;&euro;&trade;", "\"\x80\x99", -1, false},
        {"&nbsp; is a blank", "a&nbsp;b", "a b", -1, false},
        {"<# loses its brackets", "<#b>x", "#bx", -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const Drawn d = Render(row.Text);
        EXPECT_EQ(Joined(d.Texts), row.Shown);
        ASSERT_FALSE(d.Texts.empty());
        EXPECT_EQ(d.Texts[0].Mnemonic, row.Mnemonic);
        EXPECT_EQ(d.Texts[0].Font.Bold, row.Bold);
    }
}

TEST_F(MarkupEngine, FontTagsAndClosingTagsRestoreFromTheBaseFont)
{
    const Drawn d = Render("<font color=\"clRed\" face=\"Arial\" size=\"12\">a<font color=\"clBlue\">b</font>c</font>d"
                           "<font bgcolor=\"clRed\">e</font>f");
    // Each font change starts a new run, so the six letters are six operations.
    ASSERT_EQ(Joined(d.Texts), "a|b|c|d|e|f");
    EXPECT_EQ(d.Texts[0].Font.Color, Red);
    EXPECT_EQ(d.Texts[0].Font.Face, "ARIAL"); // read from the upper-cased tag
    EXPECT_EQ(d.Texts[0].Font.Size, 12);
    EXPECT_EQ(d.Texts[1].Font.Color, Blue);
    EXPECT_EQ(d.Texts[1].Font.Size, 12);
    // Any closing font tag goes back to the base font, Tahoma 8 in black, not to the outer tag's
    // settings.
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.Texts[i].Font.Color, Black) << "not the outer tag's red";
        EXPECT_EQ(d.Texts[i].Font.Face, "Tahoma");
        EXPECT_EQ(d.Texts[i].Font.Size, 8);
    }
    // BGCOLOR is not taken for " COLOR": the text stays black on a red fill.
    EXPECT_EQ(d.Texts[4].Font.Color, Black);
    // An operation's own Color is its background fill; IsNone means that no fill is drawn.
    EXPECT_EQ(d.Texts[4].Color, Red);
    EXPECT_TRUE(d.Texts[5].Color.IsNone());
}

TEST_F(MarkupEngine, FontSizeMapping)
{
    // Sizes 1, 3 and 5 map to 8, 12 and 16 points, while 6, 9 and 10 are taken as points. A "pt"
    // suffix is dropped, and text that is no number, or nothing at all, gives the base size 8.
    const std::vector<std::pair<std::string, int>> rows = {{"1", 8},   {"3", 12},    {"5", 16},  {"6", 6}, {"9", 9},
                                                           {"10", 10}, {"14pt", 14}, {"big", 8}, {"", 8}};
    for (const auto& [value, points] : rows) {
        SCOPED_TRACE("size=" + value);
        const Drawn d = Render("<font size=\"" + value + "\">x</font>");
        ASSERT_EQ(d.Texts.size(), 1u);
        EXPECT_EQ(d.Texts[0].Font.Size, points);
    }
}

TEST(MarkupColorParsing, ReadsHexNamesAndSystemColours)
{
    struct Row
    {
        const char* Value;
        MarkupColor Expected;
    };
    const std::vector<Row> rows = {
        {"#2C3A81", MarkupColor::FromRgb(44, 58, 129)},
        {"#2c3a81", MarkupColor::FromRgb(44, 58, 129)},
        {"#2C", MarkupColor::FromRgb(44, 0, 0)},
        {"clPurple", MarkupColor::FromRgb(128, 0, 128)},
        {"CLMAROON", MarkupColor::FromRgb(128, 0, 0)},
        {"clHighlight", MarkupColor::FromSystem(13)},
        {"clBtnFace", MarkupColor::FromSystem(15)},
        {"cl3DDkShadow", MarkupColor::FromSystem(21)},
        {"clInfoBk", MarkupColor::FromSystem(24)},
        {"clPurpel", Black},
        {"", MarkupColor{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Value);
        EXPECT_EQ(ParseMarkupColor(row.Value), row.Expected);
    }
}

TEST_F(MarkupEngine, SystemColoursReachTheCanvasUnresolved)
{
    const Drawn d = Render("<font color=\"clHighlightText\">a</font><hi>b</hi>c");
    ASSERT_EQ(Joined(d.Texts), "a|b|c");
    EXPECT_EQ(d.Texts[0].Font.Color, MarkupColor::FromSystem(SysHighlightText));
    EXPECT_EQ(d.Texts[1].Color, MarkupColor::FromSystem(SysHighlight));
    // The engine passes the system colour on unresolved; only the canvas turns it into RGB, here
    // with the test canvas's value.
    EXPECT_EQ(m_canvas.Resolve(d.Texts[1].Color), MarkupColor::FromRgb(13, 13, 13));
    EXPECT_TRUE(d.Texts[2].Color.IsNone());
}

TEST_F(MarkupEngine, AnchorsTakeTheUrlColourUnlessSelected)
{
    const std::string text = "<a href=\"x\">link</a>after<font color=\"clRed\">r</font>";
    const Drawn plain = Render(text);
    ASSERT_EQ(Joined(plain.Texts), "link|after|r");
    // Anchors take blue and an underline; the run after the anchor is black and plain again.
    EXPECT_EQ(plain.Texts[0].Font.Color, Blue);
    EXPECT_TRUE(plain.Texts[0].Font.Underline);
    EXPECT_FALSE(plain.Texts[1].Font.Underline);
    EXPECT_EQ(plain.Texts[1].Font.Color, Black);

    MarkupFont white;
    white.Color = MarkupColor::FromRgb(255, 255, 255);
    // With Selected set, every run takes the canvas font's colour, the link and the red font
    // included.
    m_canvas.SetFont(white);
    MarkupOptions selected;
    selected.Selected = true;
    const Drawn sel = Render(text, selected);
    for (const Op& op : sel.Texts)
        EXPECT_EQ(op.Font.Color, white.Color) << op.Text;
    // The default font is set back so that later renders are not drawn in white.
    m_canvas.SetFont({});

    MarkupOptions hover;
    hover.HoverStyle = true;
    // HoverLink counts links from 1, so 2 is "two". With HoverStyle on, only that link is
    // underlined and red; the other stays blue without an underline.
    hover.HoverLink = 2;
    hover.HoverFontColor = Red;
    const Drawn h = Render("<a href=\"1\">one</a><a href=\"2\">two</a>", hover);
    ASSERT_EQ(Joined(h.Texts), "one|two");
    EXPECT_FALSE(h.Texts[0].Font.Underline);
    EXPECT_EQ(h.Texts[0].Font.Color, Blue);
    EXPECT_TRUE(h.Texts[1].Font.Underline);
    EXPECT_EQ(h.Texts[1].Font.Color, Red);
}

TEST_F(MarkupEngine, HitTesting)
{
    // "go " is 18 pixels wide, so the anchor covers x 19 to 43 on the line from y 0 to 14.
    const std::string text = "go <a href=\"l1:42\">Goto</a> now";
    struct Row
    {
        const char* Name;
        int X, Y;
        bool MeasureOnly;
        bool Hit;
        std::string Anchor;
        int MouseLink;
    };
    const std::vector<Row> rows = {
        {"on the anchor", 25, 7, false, true, "l1:42", 1},
        {"above the line", 25, -3, false, false, "", -1},
        {"beside the anchor", 5, 7, false, false, "", -1},
        {"below the text", 25, 40, false, false, "", -1},
        {"measure only finds the target but no hit", 25, 7, true, false, "l1:42", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        MarkupOptions o;
        o.HitTestOnly = true;
        o.MeasureOnly = row.MeasureOnly;
        o.MouseX = row.X;
        o.MouseY = row.Y;
        const Drawn d = Render(text, o);
        EXPECT_TRUE(d.All.empty()) << "hit testing draws nothing";
        EXPECT_EQ(d.Result.Hit, row.Hit);
        EXPECT_EQ(d.Result.Anchor, row.Anchor);
        EXPECT_EQ(d.Result.MouseLink, row.MouseLink);
        EXPECT_EQ(d.Result.LinkCount, 1);
        if (row.MouseLink == 1) {
            // 1 + 18 = 19 on the left, and 19 + 4 * 6 = 43 on the right.
            EXPECT_EQ(d.Result.HoverRect, (MarkupRect{19, 0, 43, 14}));
        }
    }
}

TEST_F(MarkupEngine, HitTestingFollowsAlignmentLinesAndImages)
{
    auto hitAt = [&](const std::string& text, int x, int y) {
        MarkupOptions o;
        o.HitTestOnly = true;
        o.MouseX = x;
        o.MouseY = y;
        return Render(text, o).Result;
    };
    // Right-aligned links (as the popup's "[ close ]") are found where they are drawn.
    const std::string close = "<p align=\"right\"><a href=\"close\">[ close ]</a></p>";
    // "[ close ]" is 54 pixels, right-aligned from x 146 to 200, so x 150 is on it and x 10 is
    // not.
    EXPECT_EQ(hitAt(close, 150, 7).Anchor, "close");
    EXPECT_FALSE(hitAt(close, 10, 7).Hit);

    // A point on the second line under the first line's link is not on the link.
    const std::string twoLines = "<a href=\"top\">link</a><br>plain text here";
    EXPECT_EQ(hitAt(twoLines, 5, 7).Anchor, "top");
    const MarkupResult below = hitAt(twoLines, 5, 20);
    EXPECT_FALSE(below.Hit);
    EXPECT_EQ(below.Anchor, "");

    // An image inside an anchor is hit over its whole height.
    const MarkupResult image = hitAt("<a href=\"pic\"><img src=\"idx:0\"></a>", 5, 2);
    EXPECT_TRUE(image.Hit);
    EXPECT_EQ(image.Anchor, "pic");
}

TEST_F(MarkupEngine, HoveredImageShowsItsAlternative)
{
    MarkupOptions o;
    o.MouseX = 5;
    o.MouseY = 5;
    const std::string text = "<a href=\"x\"><img src=\"idx:0\" alt=\"idx:2\"></a><img src=\"idx:1\" alt=\"idx:3\">";
    // HitTestOnly is not set, so the pictures are drawn, and the pointer at (5, 5) is over the
    // first image.
    const std::vector<Op> pictures = Pictures(Render(text, o));
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].Text, "idx:2");
    EXPECT_EQ(pictures[1].Text, "idx:1") << "outside an anchor the image does not swap";
}

TEST_F(MarkupEngine, CountsLinksAndReportsTheFocusedOne)
{
    MarkupOptions o;
    // FocusLink counts from 0, unlike MouseLink and HoverLink, so 1 is the second link, "two".
    o.FocusLink = 1;
    const Drawn d = Render("a <a href=\"one\">x</a> <a href=\"two\">y</a><br><a>z</a>", o);
    // The bare <a> without href is counted as a link too.
    EXPECT_EQ(d.Result.LinkCount, 3);
    EXPECT_EQ(d.Result.FocusAnchor, "two");
    int focusRects = 0;
    for (const Op& op : d.All)
        focusRects += op.Type == Op::Kind::FocusRect;
    EXPECT_EQ(focusRects, 1);
}

TEST_F(MarkupEngine, BackgroundsShadowAndMarks)
{
    const Drawn body = Render("<body bgcolor=\"clRed\" bgcolorto=\"clBlue\">x", {}, {0, 0, 128, 50});
    int fills = 0;
    for (const Op& op : body.All)
        fills += op.Type == Op::Kind::Fill;
    // The red-to-blue gradient over 128 pixels is drawn as 64 fills, and the first fill is the
    // starting red.
    EXPECT_EQ(fills, 64);
    EXPECT_EQ(body.All.front().Color, Red);

    m_named.Add("logo", 30, 20);
    const std::vector<Op> tiled = Pictures(Render("<body background=\"logo\">x", {}, {0, 0, 128, 50}));
    ASSERT_EQ(tiled.size(), 1u);
    // A body background picture is drawn once, tiled over the whole area, under a "tiled:" name.
    EXPECT_EQ(tiled[0].Text, "tiled:logo");
    EXPECT_EQ(tiled[0].Rect, (MarkupRect{0, 0, 128, 50})) << "over the whole area";

    const Drawn para = Render("<p bgcolor=\"clRed\">a<br>b</p>c");
    std::vector<int> bandTops;
    for (const Op& op : para.All) {
        if (op.Type == Op::Kind::Fill && op.Color == Red)
            bandTops.push_back(op.Rect.Top);
    }
    // A paragraph fill covers each of its lines, at tops 0 and 14, and stops at </p>.
    EXPECT_EQ(bandTops, (std::vector<int>{0, 14})) << "every line of the paragraph, not the one after";

    MarkupOptions selected;
    selected.Selected = true;
    // When selected, neither the body fill nor the paragraph fill is drawn.
    for (const Op& op : Render("<body bgcolor=\"clRed\"><p bgcolor=\"clRed\">x", selected).All)
        EXPECT_NE(op.Type, Op::Kind::Fill);

    const Drawn shadow = Render("<shad>s</shad>");
    ASSERT_EQ(shadow.Texts.size(), 2u);
    // The shadow is a grey copy one pixel to the right, drawn before the text itself.
    EXPECT_EQ(shadow.Texts[0].Rect.Left, 2);
    EXPECT_EQ(shadow.Texts[0].Font.Color, MarkupColor::FromRgb(128, 128, 128));
    EXPECT_EQ(shadow.Texts[1].Rect.Left, 1);

    const Drawn error = Render("<e>wrong</e>");
    int lines = 0;
    for (const Op& op : error.All)
        lines += op.Type == Op::Kind::Line && op.Color == Red;
    EXPECT_EQ(lines, 15); // 30 pixels in steps of 2
}

TEST(StripMarkupText, RemovesTagsKeepsEntities)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"a<br>b<HR>c", "a\r\nb\r\nc"},
        {"<!-i12--><font face=\"Tahoma\">Bingo</font>", "Bingo"},
        {"x<z>hidden</z>y<Z>more</Z>z", "xyz"},
        {"Fish &amp; Chips", "Fish &amp; Chips"},
        {"ab<font", "ab"},
        {"<a href=\"l1:1\">Goto</a> / <a href=\"l2:1\">Register</a>", "Goto / Register"},
    };
    for (const auto& [markup, plain] : rows) {
        SCOPED_TRACE(markup);
        EXPECT_EQ(StripMarkup(markup), plain);
    }
}
} // namespace
