// The directory for the run: reading it, finding sites, the favourites' stored order, the alert
// subscriptions, and the logo files.
#include "sites/SiteDirectory.h"

#include "SiteFixtures.h"
#include "sites/DownloadLogos.h"
#include "support/FileBytes.h"
#include "support/MemorySettings.h"
#include "support/RawTcpServer.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
// Each ID is followed by one space.
std::string Ids(const std::vector<TSite>& sites)
{
    std::string ids;
    for (const TSite& site : sites)
        ids += site.ID + " ";
    return ids;
}

// Lists the alert flags that are on, in s, t, j, d order. The result is empty when all four are
// off.
std::string Flags(const TSite& site)
{
    return std::string(site.AlertEvent ? "s" : "") + (site.AlertTournament ? "t" : "") +
           (site.AlertJackpot ? "j" : "") + (site.AlertDeposit ? "d" : "");
}

} // namespace

// The ID "%s" is kept exactly as given. SiteURL is percent-decoded and "+" in RegisterURL becomes
// a space. A freshly read site has all four alerts on and is not yet Placed.
TEST(SiteDirectory, ReadsTheDirectoryAnswer)
{
    MemorySettings settings;
    SiteDirectory directory(settings);
    const std::string item = "<site><ID>%s</ID><Name>Hall</Name><SiteURL>http%3A%2F%2Fa.test%2F%3Fx%3D1</SiteURL>"
                             "<RegisterURL>http://a.test/r+me</RegisterURL><DescriptionURL>d</DescriptionURL>"
                             "<Position>99</Position><ImageURL>http://a.test/l.gif</ImageURL><Status>N</Status></site>";
    ASSERT_TRUE(directory.ReadDirectory("<sites size=\"1\">" + item + "</sites>"));
    ASSERT_EQ(directory.Sites.size(), 1u);
    const TSite& site = directory.Sites[0];
    EXPECT_EQ(site.ID, "%s");
    EXPECT_EQ(site.SiteURL, "http://a.test/?x=1");
    EXPECT_EQ(site.RegisterURL, "http://a.test/r me");
    EXPECT_EQ(site.Position, "99");
    EXPECT_EQ(site.Status, "N");
    EXPECT_EQ(Flags(site), "stjd");
    EXPECT_FALSE(site.Placed);

    const struct
    {
        const char* name;
        std::string answer;
    } failures[] = {
        {"size 0", "<sites size=\"0\"></sites>"},
        {"not XML", "<html>Service unavailable"},
        {"error answer", "!ERROR! - HTTP/1.1 503 Service Unavailable"},
        {"fewer items than size", "<sites size=\"2\">" + item + "</sites>"},
    };
    for (const auto& row : failures) {
        SCOPED_TRACE(row.name);
        // Each failing answer returns false and also empties sites that were loaded before the
        // read.
        directory.Sites = {MakeSite("1", "1")};
        EXPECT_FALSE(directory.ReadDirectory(row.answer));
        EXPECT_TRUE(directory.Sites.empty());
    }
}

// Matching is exact and case-sensitive. With "7" at indexes 1 and 3, the later one (3) is
// returned. A trailing space or an empty ID finds nothing.
TEST(SiteDirectory, FindSiteIndexExactAndLastMatchWins)
{
    MemorySettings settings;
    SiteDirectory directory(settings);
    directory.Sites = {MakeSite("a", "1"), MakeSite("7", "1"), MakeSite("A", "1"), MakeSite("7", "99")};
    EXPECT_EQ(directory.FindSiteIndex("7"), 3);
    EXPECT_EQ(directory.FindSiteIndex("a"), 0);
    EXPECT_EQ(directory.FindSiteIndex("A"), 2);
    EXPECT_EQ(directory.FindSiteIndex("7 "), -1);
    EXPECT_EQ(directory.FindSiteIndex(""), -1);
}

// Here "99" marks a favourite. Take row 2: sites 1 to 4 and the stored value "4;2;". Site 1 keeps
// first place, stored favourites 4 and 2 follow in stored order, and the unnamed favourite 3 comes
// last, giving 1 4 2 3. The written value lists the favourites only, "4;2;3;". The value is
// written exactly once, even when it is empty, and every site ends up Placed.
TEST(SiteDirectory, LoadSitesOrderPlacesStoredFavouritesFirst)
{
    const struct
    {
        const char* name;
        std::vector<std::string> positions;
        const char* stored;
        std::string order;
        std::string written;
    } rows[] = {
        {"no value keeps the service order and writes it", {"1", "99", "99", "99"}, nullptr, "1 2 3 4 ", "2;3;4;"},
        {"stored order first, new favourites after", {"1", "99", "99", "99"}, "4;2;", "1 4 2 3 ", "4;2;3;"},
        {"a favourite named twice is placed once", {"1", "99", "99", "99"}, "3;3;", "1 3 2 4 ", "3;2;4;"},
        {"a non-favourite keeps its service place", {"1", "99", "99", "99"}, "1;4;", "1 4 2 3 ", "4;2;3;"},
        {"a site that is gone is dropped", {"1", "99", "99"}, "77;3;", "1 3 2 ", "3;2;"},
        {"sites after the first favourite follow in their order", {"1", "99", "12", "99"}, "4;", "1 4 2 3 ", "4;2;"},
        {"garbage is skipped", {"1", "99", "99"}, " ;;x; ;", "1 2 3 ", "2;3;"},
        {"no favourites at all", {"1", "12"}, "2;", "1 2 ", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MemorySettings settings;
        if (row.stored)
            settings.values["SitesOrder"] = row.stored;
        SiteDirectory directory(settings);
        directory.Sites = SitesAt(row.positions);
        directory.LoadSitesOrder();
        EXPECT_EQ(Ids(directory.Sites), row.order);
        ASSERT_EQ(settings.writes.size(), 1u);
        EXPECT_EQ(settings.writes[0].first, "SitesOrder");
        EXPECT_EQ(settings.writes[0].second, row.written);
        for (const TSite& site : directory.Sites)
            EXPECT_TRUE(site.Placed);
    }
}

TEST(SiteDirectory, AlertStateLoadsListedSitesAndSavesEverySite)
{
    MemorySettings settings;
    // Site 12 gets s and t, and "15:" turns all four flags off. In site 40's entry the unknown
    // letter x is skipped, leaving j and d. The entries for an unknown ID, one without a colon, a
    // space-padded ID and an empty ID change nothing, and site 50 is not listed, so it keeps all
    // four flags.
    settings.values["AlertState"] = "12:st;15:;40:xjd;gone:s;junk; 40 :s;:t;";
    SiteDirectory directory(settings);
    directory.Sites = {MakeSite("12", "1"), MakeSite("15", "5"), MakeSite("40", "12"), MakeSite("50", "99")};
    directory.LoadAlertState();
    EXPECT_EQ(Flags(directory.Sites[0]), "st");
    EXPECT_EQ(Flags(directory.Sites[1]), "");
    EXPECT_EQ(Flags(directory.Sites[2]), "jd");
    EXPECT_EQ(Flags(directory.Sites[3]), "stjd");
    // Loading never writes; the write happens only in `SaveAlertState`, which lists every site in
    // Sites order and drops the entries that matched nothing.
    EXPECT_TRUE(settings.writes.empty());

    directory.SaveAlertState();
    EXPECT_EQ(settings.values["AlertState"], "12:st;15:;40:jd;50:stjd;");
}

TEST(DownloadLogos, LogosOfSitesFavouritesSkippedFailuresReplaced)
{
    // The handler returns false until the blank line ending the headers arrives. It reads the path
    // after the four-character "GET ". It serves the attention image and a.gif, and answers 404
    // for anything else.
    RawTcpServer server([](const std::string& received, const RawTcpServer::Connection& c) {
        if (received.find("\r\n\r\n") == std::string::npos)
            return false;
        const std::string target = received.substr(4, received.find(' ', 4) - 4);
        std::string body;
        if (target == "/sys/logo/mess-attention.gif")
            body = "ATTENTION";
        else if (target == "/a.gif")
            body = "LOGO-A";
        else {
            c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            return true;
        }
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        return true;
    });
    const std::string host = "http://127.0.0.1:" + std::to_string(server.Port());
    TempDir folder;
    // Site A downloads its logo. F, a "99" favourite, is never requested. C's logo gets a 404 and
    // its file receives the attention image instead. The ID "../x" gets no file name, so nothing
    // is written outside the folder.
    std::vector<TSite> sites = {MakeSite("A", "1"), MakeSite("F", "99"), MakeSite("C", "12"), MakeSite("../x", "1")};
    sites[0].ImageURL = host + "/a.gif";
    sites[1].ImageURL = host + "/favourite.gif";
    sites[2].ImageURL = host + "/missing.gif";
    sites[3].ImageURL = host + "/a.gif";

    std::vector<std::string> progress;
    DownloadLogos(sites, host + "/sys/logo/mess-attention.gif", folder.Path(),
                  [&](const std::string& status, int position, int maximum) {
                      progress.push_back(status + " " + std::to_string(position) + "/" + std::to_string(maximum));
                  },
                  {});

    EXPECT_EQ(ReadFile(folder.File("mess-attention.gif")), "ATTENTION");
    EXPECT_EQ(ReadFile(folder.File("A_logo.gif")), "LOGO-A");
    EXPECT_EQ(ReadFile(folder.File("C_logo.gif")), "ATTENTION");
    EXPECT_FALSE(std::filesystem::exists(folder.File("F_logo.gif")));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/../x_logo.gif"));
    for (const std::string& request : server.Requests())
        EXPECT_EQ(request.find("favourite.gif"), std::string::npos);
    // The maximum is the number of sites (4), and the position starts at 0.
    const std::vector<std::string> expected = {"Accessing resources... 0/4", "Accessing resources... 1/4",
                                               "Accessing resources... 1/4", "Accessing resources... 2/4",
                                               "Accessing resources... 3/4", "Accessing resources... 4/4"};
    EXPECT_EQ(progress, expected);
}

TEST(DownloadLogos, LogoFileNameKeepsToTheFolder)
{
    // Returns "<id>_logo.gif". It returns an empty name for an empty ID, "." or "..", and for any
    // ID containing a slash, a backslash or a newline.
    EXPECT_EQ(LogoFileName("42"), "42_logo.gif");
    for (const char* id : {"", ".", "..", "a/b", "..\\b", "a\nb"})
        EXPECT_EQ(LogoFileName(id), "") << id;
}
