/*
 * Fixed markup strings shaped like what the client builds for its site tree, its check-box and
 * link lines, a section header and the alert popup. Benchmarks and tests can feed the same text to
 * the markup code. AlertPopup is built from AlertText, so editing the alert body changes both.
 */
#pragma once
#include <string>

// Markup as the client composes it for the tree and the alert popup.
namespace SampleMarkup {
inline const std::string SiteNode =
    "<!-i1042--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">Golden Bingo Palace</font> <img src=\"idx:12\">";
inline const std::string CheckBoxLine = "<!-j1042-->Jackpot Alert";
// Three links on one line, each href carrying the same site id 1042 after a different prefix,
// separated by " / ".
inline const std::string LinkLine =
    "<a href=\"l3:1042\">Browse</a> / <a href=\"l1:1042\">Goto</a> / <a href=\"l2:1042\">Register</a>";
inline const std::string SectionHeader = "<font face=\"Tahoma\" size=\"10\" color=\"clPurple\"><b>Top 10</b></font>";
// The popup's text after its background tag.
inline const std::string AlertText =
    "<br><br><br><br>"
    "<P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ history ]</font></a>"
    "&nbsp;&nbsp;<a href=\"close\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ close ]</font></a>&nbsp;</p>"
    "<P align=\"left\"><a href=\"http://bingo.example/jackpot|http://svc.example/sys/track?id=9\"><font "
    "face=\"Arial\" size=\"9\" color=\"clMaroon\"><b>PROGRESSIVE JACKPOT</b></font></a><br>"
    "<font face=\"Arial\" size=\"8\" color=\"clGray\">13/12/2026 01:15:00</font><br><br>"
    "<font face=\"Arial\" size=\"9\" color=\"clBlack\">The progressive jackpot in the Golden room now stands at "
    "&euro;12,500 &amp; rises with every game played tonight.</font></p>";
// Built by concatenation at static initialisation. Because the variable is inline, every
// translation unit shares one object.
inline const std::string AlertPopup = "<BODY background=\"file:///opt/daubmate/mess-attention.gif\">" + AlertText;
} // namespace SampleMarkup
