// What a screen reader reads of a markup text: the words as drawn and the links.
#include "markup/MarkupReading.h"

#include <gtest/gtest.h>

namespace {

// Serves as the picture reader for ReadMarkup. Index 5 reads as "on-line" and 12 as "new". Every
// other index gives an empty string, so those pictures read as nothing; the "idx:3" rows rely on
// this.
std::string IconBankWords(int index)
{
    switch (index) {
    case 5:
        return "on-line";
    case 12:
        return "new";
    default:
        return {};
    }
}

// Holds one expected reading: the lines in order, and the links in document order with the target
// as written and the words they show.
struct ReadingRow
{
    const char* name;
    std::string markup;
    std::vector<std::string> lines;
    std::vector<MarkupLink> links;
};

// Holds a whole alert popup. Its expected reading shows several things. The leading and doubled br
// tags give no empty lines. Runs of &nbsp; collapse to single blanks. A target containing '|' and
// '&' is kept whole. The unknown &pound; reads as "pound;", because its & is taken as a mnemonic
// prefix.
const std::string PopupText =
    "<BODY background=\"file:///opt/daubmate/12_logo.gif\"><br><br><br><br>"
    "<P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ history ]</font></a>"
    "&nbsp;&nbsp;<a href=\"close\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ close ]</font></a>&nbsp;</p>"
    "<P align=\"left\"><a href=\"http://bingo.example/jp|http://svc/sys/dmt_track.jsp?site=12&pos=3\">"
    "<font face=\"Arial\" size=\"9\" color=\"clMaroon\"><b>JACKPOT AT BINGO HALL</b></font></a><br>"
    "<font face=\"Arial\" size=\"8\" color=\"clGray\">02/03/2026 14:05:00</font><br><br>"
    "<font face=\"Arial\" size=\"9\" color=\"clBlack\">&pound;5,000 &amp; rising</font></p>";

// The rows show further rules. Hidden "<!-" tags end at their first '>'. A carriage return breaks
// a line but a line feed does not. br, hr, a closing P and list items break lines, but an opening
// P does not. An unterminated tag drops everything after it. A link without words reads as its
// target.
const ReadingRow Rows[] = {
    {"site node: hidden tag and font left out",
     "<!-i12--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Bingo Hall</font>",
     {"Bingo Hall"},
     {}},
    {"new site: the badge picture read by its meaning",
     "<!-i12--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Bingo Hall</font> <img src=\"idx:12\">",
     {"Bingo Hall new"},
     {}},
    {"contact: presence face read, no blank padding", "<!-demo*^*0--><img src=\"idx:5\"> demo", {"on-line demo"}, {}},
    {"picture that means nothing reads as nothing", "<img src=\"idx:3\">Tea<img src=\"file://x.gif\">", {"Tea"}, {}},
    {"check box node", "<!-j12-->Jackpot Alert", {"Jackpot Alert"}, {}},
    {"link line: three links with their words",
     "<a href=\"l3:12\">Browse</a> / <a href=\"l1:12\">Goto</a> / <a href=\"l2:12\">Register</a>",
     {"Browse / Goto / Register"},
     {{"l3:12", "Browse"}, {"l1:12", "Goto"}, {"l2:12", "Register"}}},
    {"entities decoded as drawn",
     "Fish &amp; Chips &quot;Bingo&quot; &euro;5 &lt;b&gt;not bold&lt;/b&gt;",
     {"Fish & Chips \"Bingo\" \x80"
      "5 <b>not bold</b>"},
     {}},
    {"mnemonic prefix hides itself, a doubled one shows", "Save &Now && later", {"Save Now & later"}, {}},
    {"unknown entity is text, its & a mnemonic prefix", "&pound;5", {"pound;5"}, {}},
    {"blanks collapsed, none at the ends", "  [&nbsp;history&nbsp;]   \t x  ", {"[ history ] x"}, {}},
    {"hidden section left out", "shown<z>secret <b>words</b></z> too", {"shown too"}, {}},
    {"hidden tag whose content holds > shows the rest", "<!-a>b-->Name", {"b-->Name"}, {}},
    {"carriage return breaks the line, line feed does not", "one\rtwo\nthree", {"one", "twothree"}, {}},
    {"line-end tags; an opening P is none",
     "a<br>b<hr>c<P>d</p>e<ul><li>f<li>g</ul>",
     {"a", "b", "cd", "e", "f", "g"},
     {}},
    {"unterminated tag drops the rest", "Hi <b there", {"Hi"}, {}},
    {"a lone < at the very end is dropped", "x<a", {"x"}, {}},
    {"target kept as written, link words from nested tags",
     "<A HREF=\"Http://X.COM/Path\"><font color=\"clRed\">Go <b>now</b></font></A> then",
     {"Go now then"},
     {{"Http://X.COM/Path", "Go now"}}},
    {"link without words reads as its target",
     "<a href=\"http://x.example\"><img src=\"idx:3\"></a>",
     {},
     {{"http://x.example", "http://x.example"}}},
    {"conversation line", "<ind x=\"10\"><font color=\"#0000FF\">hello <b>world</b></font></ind>", {"hello world"}, {}},
    {"empty text", "", {}, {}},
    {"alert popup",
     PopupText,
     {"[ history ] [ close ]", "JACKPOT AT BINGO HALL", "02/03/2026 14:05:00", "pound;5,000 & rising"},
     {{"history", "[ history ]"},
      {"close", "[ close ]"},
      {"http://bingo.example/jp|http://svc/sys/dmt_track.jsp?site=12&pos=3", "JACKPOT AT BINGO HALL"}}},
};

// Lines are compared exactly. The link count is asserted before any link is indexed, so indexing
// never goes past the end. Because ASSERT returns from the whole test, a wrong link count also
// stops every later row.
TEST(MarkupReading, ReadsWhatTheEngineDraws)
{
    for (const ReadingRow& row : Rows) {
        SCOPED_TRACE(row.name);
        const MarkupReading reading = ReadMarkup(row.markup, IconBankWords);
        EXPECT_EQ(reading.Lines, row.lines);
        ASSERT_EQ(reading.Links.size(), row.links.size());
        for (size_t i = 0; i < row.links.size(); ++i) {
            EXPECT_EQ(reading.Links[i].Target, row.links[i].Target);
            EXPECT_EQ(reading.Links[i].Text, row.links[i].Text);
        }
    }
}

// OneLine joins the lines with one blank and Text joins them with line feeds. Without a reader,
// the "idx:5" picture that IconBankWords reads as "on-line" gives no words at all.
TEST(MarkupReading, NamesJoinTheLinesWithBlanksAndTheTextWithLineFeeds)
{
    const MarkupReading reading = ReadMarkup("one<br>two");
    EXPECT_EQ(reading.OneLine(), "one two");
    EXPECT_EQ(reading.Text(), "one\ntwo");
    EXPECT_EQ(ReadMarkup("<img src=\"idx:5\">x").OneLine(), "x") << "no words for pictures without a reader";
}

} // namespace
