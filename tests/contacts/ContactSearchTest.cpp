/*
 * Tests ContactSearch and the Tfrm_AddContact dialog, first against FakeService and then against
 * the project's server program run by ServerProcess. A search turns the users answer for one
 * prefix into display lines and contact keys, or into failure or busy lines. Add looks up one
 * exact name, and the dialog adds clicks, double clicks, a letter strip and a search on
 * activation. FakeService answers from its map and gives an HTTP 500 error line for any prefix it
 * does not know.
 */
#include "contacts/ContactSearch.h"

#include "contacts/Tfrm_AddContact.h"
#include "platform/ScriptedDialogs.h"
#include "service/ServicePages.h"
#include "support/ServerProcess.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

// Service answers by prefix; every request is recorded.
struct FakeService
{
    // Recorded before the lookup, so unanswered prefixes show up in requests too.
    std::string operator()(const std::string& prefix)
    {
        requests.push_back(prefix);
        const auto it = answers.find(prefix);
        return it == answers.end() ? std::string("!ERROR! - HTTP/1.1 500 Internal Server Error") : it->second;
    }
    std::map<std::string, std::string> answers;
    std::vector<std::string> requests;
};

TEST(ContactSearch, SearchListsSortedNamesOrTellsWhy)
{
    using Lines = std::vector<std::string>;
    struct Row
    {
        const char* name;
        std::string answer;
        Lines lines;
        Lines keys;
    };
    // Lines are sorted without regard to case, while keys keep the answer's order, with name and
    // id joined by an underscore. A list shorter than its size keeps the users read and adds the
    // failure lines. A 503 with Retry-After 20 names 20 seconds.
    const Row rows[] = {
        {"sorted without regard to case",
         R"(<users size="3"><u><username>bob</username><id>2</id></u><u><username>al</username><id>1</id></u>)"
         R"(<u><username>Bea</username><id>3</id></u></users>)",
         {"al", "Bea", "bob"},
         {"bob_2", "al_1", "Bea_3"}},
        {"none found", R"(<users size="0"/>)", {"There is no contact starting with \"Q\"."}, {}},
        {"error answer",
         "!ERROR! - HTTP/1.1 500 Internal Server Error",
         {"Unable to connect to the server.", "Please, try again later."},
         {}},
        {"short list keeps what was read",
         R"(<users size="2"><u><username>qa</username><id>4</id></u></users>)",
         {"qa", "Unable to connect to the server.", "Please, try again later."},
         {"qa_4"}},
        {"size not a number",
         R"(<users size="x"/>)",
         {"Unable to connect to the server.", "Please, try again later."},
         {}},
        {"busy is no connection trouble",
         "!ERROR! - HTTP/1.1 503 Service Unavailable\r\nRetry-After: 20",
         {"The server is busy.", "Please, try again in 20 seconds."},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeService service;
        service.answers["q"] = row.answer;
        ScriptedDialogs dialogs;
        // std::ref hands over the service itself, so its answers and requests are the ones checked
        // here.
        ContactSearch search(std::ref(service), dialogs);
        search.Search("q");
        EXPECT_EQ(search.Lines(), row.lines);
        EXPECT_EQ(search.Keys(), row.keys);
        // In every row, Search alone leaves Result empty.
        EXPECT_TRUE(search.Result().empty());
    }
}

TEST(ContactSearch, LetterStripPositions)
{
    // Each letter is 8 pixels wide, starting at x 0: 7 is still a, 17 falls in the third cell (c),
    // and 200 and 207 fall in the last (z).
    const std::pair<int, std::string> rows[] = {{0, "a"}, {7, "a"}, {17, "c"}, {200, "z"}, {207, "z"}};
    for (const auto& [x, letter] : rows) {
        SCOPED_TRACE(x);
        EXPECT_EQ(ContactSearch::LetterAt(x), letter);
    }
}

TEST(ContactSearch, AddLooksUpTheExactNameUnderItsFirstLetter)
{
    FakeService service;
    service.answers["b"] = R"(<users size="2"><u><username>Bob</username><id>2</id></u>)"
                           R"(<u><username>Bea</username><id>3</id></u></users>)";
    struct Row
    {
        const char* name;
        std::string text;
        bool found;
        std::string result;
        std::vector<std::string> errors;
        std::vector<std::string> requests;
    };
    // Add asks for the lowercased first letter (b for Bob) and needs the name with its case. Blank
    // text makes no request and shows nothing. A failure line is looked up like any other name,
    // under u.
    const Row rows[] = {
        {"exact name", "Bob", true, "Bob_2", {}, {"b"}},
        {"case differs", "bob", false, "", {"There is no contact named \"bob\" on Daubmate network!"}, {"b"}},
        {"blank only", "   ", false, "", {}, {}},
        {"a failure line",
         "Unable to connect to the server.",
         false,
         "",
         {"There is no contact named \"Unable to connect to the server.\" on Daubmate network!"},
         {"u"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one service, so its request record is cleared each time.
        service.requests.clear();
        ScriptedDialogs dialogs;
        ContactSearch search(std::ref(service), dialogs);
        EXPECT_EQ(search.Add(row.text), row.found);
        EXPECT_EQ(search.Result(), row.result);
        EXPECT_EQ(dialogs.Texts(), row.errors);
        EXPECT_EQ(service.requests, row.requests);
    }
}

TEST(Tfrm_AddContact, DoubleClickAddsAndCancelReturnsNothing)
{
    FakeService service;
    service.answers["a"] = R"(<users size="2"><u><username>ann</username><id>1</id></u>)"
                           R"(<u><username>Al</username><id>5</id></u></users>)";
    ScriptedDialogs dialogs;
    {
        // FormActivate searches a, and the list shows Al before ann because sorting ignores case.
        Tfrm_AddContact dialog(std::ref(service), dialogs);
        dialog.FormActivate();
        ASSERT_EQ(dialog.lb_Contact->count(), 2);
        EXPECT_EQ(dialog.lb_Contact->item(0)->text(), "Al");
        // A double click accepts with that row's key and clears the name field.
        dialog.lb_ContactDblClick(0);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Result(), "Al_5");
        EXPECT_TRUE(dialog.edt_Username->text().isEmpty());
    }
    {
        Tfrm_AddContact dialog(std::ref(service), dialogs);
        dialog.FormActivate();
        // One click copies the row's name into the field.
        dialog.lb_ContactClick(1);
        EXPECT_EQ(dialog.edt_Username->text(), "ann");
        // Clicks below the last line change nothing.
        dialog.lb_ContactClick(7);
        EXPECT_EQ(dialog.edt_Username->text(), "ann");
        // Queued for the event loop that exec runs, since exec blocks until the dialog closes.
        QTimer::singleShot(0, &dialog, [&] { dialog.btn_CancelClick(); });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(dialog.Result().empty());
    }
    // Neither run shows an error dialog.
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST(Tfrm_AddContact, LetterStripSearchesTheLetterUnderThePointer)
{
    FakeService service;
    service.answers["c"] = R"(<users size="1"><u><username>cat</username><id>9</id></u></users>)";
    ScriptedDialogs dialogs;
    Tfrm_AddContact dialog(std::ref(service), dialogs);
    // Twenty-six cells of 8 pixels each, so the release at x 17 lands on c.
    EXPECT_EQ(dialog.Label2->width(), 26 * 8);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(17, 5), QPointF(17, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.Label2, &release);
    EXPECT_EQ(service.requests, std::vector<std::string>{"c"});
    ASSERT_EQ(dialog.lb_Contact->count(), 1);
    EXPECT_EQ(dialog.lb_Contact->item(0)->text(), "cat");
}

// Qt sends the dialog an activation also when the user comes back from another program; only an
// activation from within the application starts the search for "a" again.
TEST(Tfrm_AddContact, ComingBackFromAnotherProgramKeepsTheChosenLetter)
{
    ServerProcess server(DaubmateServerProgram());
    ASSERT_TRUE(server.Started()) << server.Error();
    const ServicePages pages(server.BaseUrl(), server.Host());
    std::vector<std::string> searched;
    ScriptedDialogs dialogs;
    Tfrm_AddContact dialog(
        [&](const std::string& prefix) {
            searched.push_back(prefix);
            return pages.SearchContacts(prefix);
        },
        dialogs);
    QWidget otherWindow;
    otherWindow.show();
    dialog.show();
    // Lets the windows show before the active window is switched.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&otherWindow);
    searched.clear();
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(searched, std::vector<std::string>{"a"});

    dialog.Label2MouseUp(8); // "b"
    ASSERT_EQ(searched.back(), "b");
    // bingofan is one of the service's users under b.
    const auto bingofan = [&] { return !dialog.lb_Contact->findItems("bingofan", Qt::MatchExactly).isEmpty(); };
    EXPECT_TRUE(bingofan());

    // Losing activation to no window of the application and then getting it back runs no search
    // and keeps b's list.
    QApplication::setActiveWindow(nullptr); // another program takes the focus...
    QApplication::setActiveWindow(&dialog); // ...and the user comes back
    EXPECT_EQ(searched, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(bingofan()) << "the chosen letter's list stays";

    // Coming from a window of the application counts, so a is searched again.
    QApplication::setActiveWindow(&otherWindow); // a window of the application, then back
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(searched, (std::vector<std::string>{"a", "b", "a"}));
    dialog.hide();
}

TEST(ContactSearchService, FindsTheDemoUsersOnTheRealService)
{
    ServerProcess server(DaubmateServerProgram());
    ASSERT_TRUE(server.Started()) << server.Error();
    const ServicePages pages(server.BaseUrl(), server.Host());
    ScriptedDialogs dialogs;
    ContactSearch search([&](const std::string& prefix) { return pages.SearchContacts(prefix); }, dialogs);

    // On the running service, b lists bingofan, demo is found, and q finds nobody, all without any
    // dialog.
    search.Search("b");
    ASSERT_FALSE(search.Keys().empty());
    EXPECT_NE(std::find(search.Lines().begin(), search.Lines().end(), "bingofan"), search.Lines().end());

    ASSERT_TRUE(search.Add("demo"));
    EXPECT_TRUE(search.Result().starts_with("demo_")) << search.Result();
    // Longer than demo_, so an id follows the underscore.
    EXPECT_GT(search.Result().size(), 5u);

    search.Search("q");
    EXPECT_EQ(search.Lines(), std::vector<std::string>{"There is no contact starting with \"Q\"."});
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST(ContactSearchService, UnreachableServiceShowsTheFailureLines)
{
    std::string baseUrl;
    {
        // A port that was just free: nothing listens there any more.
        ServerProcess server(DaubmateServerProgram());
        ASSERT_TRUE(server.Started()) << server.Error();
        baseUrl = server.BaseUrl();
    }
    const ServicePages pages(baseUrl, "");
    ScriptedDialogs dialogs;
    ContactSearch search([&](const std::string& prefix) { return pages.SearchContacts(prefix); }, dialogs);
    // FormActivate starts a search on its own, and the refused connection gives the failure lines.
    search.FormActivate();
    EXPECT_EQ(search.Lines(),
              (std::vector<std::string>{"Unable to connect to the server.", "Please, try again later."}));
}

} // namespace
