// Markup turned into HTML for web pages: what the popup knows renders, hostile input shows as text.
#include "markup/MarkupHtml.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkupHtmlTest, PopupMarkupRendersAndEverythingElseShowsAsText)
{
    // Holds one case: the name that SCOPED_TRACE reports, the markup given as input, and the exact
    // HTML expected back.
    struct Row
    {
        const char* name;
        std::string markup;
        std::string html;
    };
    // The rows pin the rules. Only b, i, u, br, font and a become tags, in lower case. A known
    // simple tag with any attribute is escaped whole, while extra attributes on font and a are
    // dropped. Desktop colour names and faces vanish. Size 3 becomes 12pt and 2 becomes 10pt, and
    // a huge size is capped at 72pt. Addresses using the javascript and data schemes escape the
    // whole tag. Tags left open are closed innermost first, and stray closing tags vanish. Control
    // characters other than tab are removed.
    const Row rows[] = {
        {"plain text",
         "Jackpot now \xA3"
         "2,500!",
         "Jackpot now \xA3"
         "2,500!"},
        {"bold, italic, underline in any case", "<b>New:</b> <I>90</I>-ball <u>tonight</U >",
         "<b>New:</b> <i>90</i>-ball <u>tonight</u>"},
        {"line breaks", "a<br>b<BR/>c\r\nd", "a<br>b<br>c<br>d"},
        {"font colour by name, hex and size",
         "<font color=\"clMaroon\" size=\"9\">x</font><font color=\"#2c3a81\">y</font>",
         "<span style=\"color:#800000;font-size:9pt;\">x</span><span style=\"color:#2C3A81;\">y</span>"},
        {"font sizes 1 to 5 and an absurd one", "<font size=\"3\">a</font><font size=\"99999\">b</font>",
         "<span style=\"font-size:12pt;\">a</span><span style=\"font-size:72pt;\">b</span>"},
        {"desktop colours and faces are dropped", "<font face=\"Arial\" color=\"clHighlight\">x</font>",
         "<span>x</span>"},
        {"web link", "<a href=\"https://bingo.example/a?b=1&c=2\">go</a>",
         "<a href=\"https://bingo.example/a?b=1&amp;c=2\">go</a>"},
        {"known entities stay, a lone ampersand is escaped", "Thistle &amp; Rose &COPY; &euro;5 & more &#60;",
         "Thistle &amp; Rose &copy; &euro;5 &amp; more &amp;#60;"},
        {"entity brackets open no tag", "&lt;b&gt;x", "&lt;b&gt;x"},
        {"script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"event handler on a known tag", "<b onmouseover=\"alert(1)\">x</b>",
         "&lt;b onmouseover=&quot;alert(1)&quot;&gt;x"},
        {"event handler on a font is dropped", "<font color=\"red\" onclick=\"alert(1)\">x</font>",
         "<span style=\"color:#000000;\">x</span>"},
        {"script address", "<a href=\"javascript:alert(1)\">x</a>", "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x"},
        {"data address", "<A HREF=\"data:text/html,<script>\">x</a>",
         "&lt;A HREF=&quot;data:text/html,&lt;script&gt;&quot;&gt;x"},
        {"quote breaking out of the address", "<a href=\"http://x/\" onclick=\"alert(1)\">x</a>",
         "<a href=\"http://x/\">x</a>"},
        {"image, iframe and style", "<img src=\"x\" onerror=\"alert(1)\"><iframe><style>",
         "&lt;img src=&quot;x&quot; onerror=&quot;alert(1)&quot;&gt;&lt;iframe&gt;&lt;style&gt;"},
        {"hidden and comment tags", "<!--x--><!-i101-->", "&lt;!--x--&gt;&lt;!-i101--&gt;"},
        {"unterminated tag", "a <b", "a &lt;b"},
        {"tags left open are closed", "<b><font size=\"2\"><i>x",
         "<b><span style=\"font-size:10pt;\"><i>x</i></span></b>"},
        {"crossed tags close what is inside", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"stray closing tags do nothing", "</b></font></a>x", "x"},
        {"anchors do not nest", "<a href=\"http://a/\">1<a href=\"http://b/\">2</a>",
         "<a href=\"http://a/\">1</a><a href=\"http://b/\">2</a>"},
        {"control characters",
         std::string("a\x01\x1b"
                     "b\tc"),
         "ab\tc"},
    };
    // EXPECT rather than ASSERT lets every row run, and the trace names each failing row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MarkupToHtml(row.markup), row.html);
    }
}

} // namespace
