// The operator's console driven directly, as a browser would (cookies kept, forms sent with the
// tokens the pages carry), with a clock the test moves; every case runs against SQLite and
// PostgreSQL. The service's own pages share the storage, so what operators do is checked where
// clients meet it.
#include "server/console/ConsolePages.h"

#include "server/BackendTest.h"
#include "server/LogoFile.h"
#include "server/ServerPages.h"
#include "server/Totp.h"
#include "server/console/NumbersReport.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace {
// Midnight UTC, so the scripted day's hours are whole slices.
constexpr int64_t Start = 1'799'971'200;
const std::string BossPassword = "boss password 1";
const std::string PublisherPassword = "publisher pass 2";

// A GIF header of width by height pixels, padded to size bytes.
std::string Gif(int width, int height, size_t size = 64)
{
    // Six signature bytes, then width and height as two bytes each, low byte first: Gif(210, 225)
    // writes 210, 0, 225, 0 and Gif(4096, 10) writes 0, 16, 10, 0.
    std::string bytes = "GIF89a";
    bytes += static_cast<char>(width & 255);
    bytes += static_cast<char>(width >> 8);
    bytes += static_cast<char>(height & 255);
    bytes += static_cast<char>(height >> 8);
    // The header is 10 bytes, so resize pads with zero bytes up to size but never cuts the header
    // when size is below 10.
    bytes.resize(std::max<size_t>(size, bytes.size()), '\0');
    return bytes;
}

// The first capture of pattern in text; empty when it does not match.
std::string Find(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    // The pattern must hold a capture group. Without one, match[1] is unmatched and its str() is
    // empty, the same answer as no match. The regex is built anew on each call with the default
    // ECMAScript grammar, where a dot matches no line break.
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

// A browser: keeps the cookies the console sets and sends them back.
struct Browser
{
    // The client address every request reports; the audit test changes it mid-session to see which
    // address each record keeps.
    std::string address = "192.0.2.10";
    // Ordered by name, so the Cookie header lists cookies sorted by name rather than in the order
    // they were set.
    std::map<std::string, std::string> cookies;

    // Joins the pairs with "; ", for example a=1; b=2. An empty map gives an empty header.
    std::string CookieHeader() const
    {
        std::string header;
        for (const auto& [name, value] : cookies)
            header += (header.empty() ? "" : "; ") + name + "=" + value;
        return header;
    }
    // Reads every Set-Cookie header of a response in order, so a later header for the same name
    // wins.
    void Take(const PageResponse& response)
    {
        for (const auto& [name, value] : response.headers) {
            if (name != "Set-Cookie")
                continue;
            // Attributes after the first ';' are dropped: "n=v; Path=/" yields the pair n=v, the
            // name n and the value v.
            const std::string pair = value.substr(0, value.find(';'));
            const std::string cookie = pair.substr(0, pair.find('='));
            // A Max-Age=0 anywhere in the header counts as deletion, so a cookie the console
            // expires is forgotten rather than sent back.
            if (value.find("Max-Age=0") != std::string::npos)
                cookies.erase(cookie);
            else
                cookies[cookie] = pair.substr(pair.find('=') + 1);
        }
    }
};

// Returns the value of the first header whose name matches exactly, case included. A missing
// header and an empty one both come back empty, which is why presence is tested with empty().
std::string HeaderOf(const PageResponse& response, const std::string& name)
{
    for (const auto& [header, value] : response.headers) {
        if (header == name)
            return value;
    }
    return {};
}

// Fixture run once per storage backend (see the instantiation at the end). Each case gets storage
// opened from the base's database, the console and the service pages over that same storage, and
// one clock in m_now that both read.
class ConsoleTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the base reports the case skipped, storage and both page handlers stay unset, so
        // nothing below may run.
        if (IsSkipped())
            return;
        m_storagePointer = m_database.Open();
        m_storage = m_storagePointer.get();
        // Three sites at positions 1, 5 and 12; the reorder test relies on 103 starting at 12 to
        // see that a refused batch leaves it there.
        m_storage->SaveSite({"101", "First &amp; Best", "http://a.example/", "", "", 1, ""});
        m_storage->SaveSite({"102", "Second", "http://b.example/", "", "", 5, ""});
        m_storage->SaveSite({"103", "Third", "http://c.example/", "", "", 12, ""});
        // The only player, created before any other, and addressed by the tests as id 1. Its
        // creation at Start also counts as hour 0's new account in the numbers test.
        m_storage->CreateUser("demo", "demo@mail.example", m_hasher.Hash("demo1234"), Start);
        // One operator of each role, both hashed with the cheap hasher below; the role decides
        // which console pages open to them.
        m_storage->CreateOperator({0, "boss", m_hasher.Hash(BossPassword), OperatorRole::Administrator, "", Start});
        m_storage->CreateOperator({0, "pub", m_hasher.Hash(PublisherPassword), OperatorRole::Publisher, "", Start});
        ConsoleSettings settings;
        settings.dataDir = m_dataDir.Path();
        // The clock is a lambda reading m_now, so a test moves time for the console by assigning
        // m_now. The lambda captures this, so the fixture must outlive the handlers.
        m_console.emplace(*m_storage, m_hasher, settings, [this] { return m_now; });
        // The service pages share storage, hasher and clock. Their settings give the data
        // directory and x:1, the host the directory's logo URLs are built from, as the sites test
        // expects.
        m_pages.emplace(*m_storage, m_hasher, ServiceSettings{m_dataDir.Path(), {{"chat.example", "6667"}}, "", "x:1"},
                        [this] { return m_now; });
    }

    // Query parameters go in the request's parameter map, and the host is always console.example.
    // The browser sends its cookies and takes the response's, so every call can refresh or drop
    // the session cookie, including calls made only to read a token.
    PageResponse Get(Browser& browser, const std::string& path, std::multimap<std::string, std::string> params = {})
    {
        PageRequest request{path, std::move(params), "console.example", browser.address};
        request.cookie = browser.CookieHeader();
        const PageResponse response = m_console->Handle(request);
        browser.Take(response);
        return response;
    }

    // Sends the form and any uploaded files keyed by field name, with no query parameters, then
    // lets the browser take the response's cookies.
    PageResponse Post(Browser& browser, const std::string& path, std::multimap<std::string, std::string> form,
                      std::map<std::string, UploadedFile> files = {})
    {
        PageRequest request{path, {}, "console.example", browser.address};
        request.method = "POST";
        request.form = std::move(form);
        request.files = std::move(files);
        request.cookie = browser.CookieHeader();
        const PageResponse response = m_console->Handle(request);
        browser.Take(response);
        return response;
    }

    // Logs in through the form as a person would; the answer to the form.
    PageResponse LogIn(Browser& browser, const std::string& name, const std::string& password,
                       const std::string& code = {})
    {
        // The GET comes first because the login token it scrapes is bound to a cookie of the
        // browser that fetched the page. Without that GET the post would carry neither. The token
        // must be lowercase hex to be found; otherwise it is empty.
        const std::string token = Find(Get(browser, "/admin/login").body, "name=\"login\" value=\"([0-9a-f]+)\"");
        return Post(browser, "/admin/login",
                    {{"login", token}, {"name", name}, {"password", password}, {"code", code}});
    }

    // The CSRF token a page of the session carries.
    std::string Csrf(Browser& browser)
    {
        // Reads the token from the alerts page because that page opens for both roles. A missing
        // field yields an empty string, which the forms refuse with 403.
        return Find(Get(browser, "/admin/alerts").body, "name=\"csrf\" value=\"([0-9a-f]+)\"");
    }

    Browser LoggedIn(const std::string& name, const std::string& password)
    {
        Browser browser;
        // EXPECT rather than ASSERT because a fatal assertion cannot sit in a function returning a
        // value. On failure the test goes on with a browser lacking a session, and its later steps
        // fail too.
        EXPECT_EQ(LogIn(browser, name, password).status, 303);
        return browser;
    }

    // What the service's alert list says of a site: kind element -> text.
    std::string AlertText(const std::string& siteId, const std::string& kind)
    {
        // Asks the service, without any session, for its alert list, then takes the text of the
        // first kind element after the site's sponsor_id. The lazy .*? stops at the nearest one,
        // and because the dot skips line breaks, both must share a line. An empty answer means no
        // such alert is listed.
        const std::string body = m_pages->Handle({"/sys/dmt_alert.jsp", {}, "", "127.0.0.1"}).body;
        return Find(body, "<sponsor_id>" + siteId + "</sponsor_id>.*?<" + kind + ">([^<]*)</" + kind + ">");
    }

    std::string Directory() { return m_pages->Handle({"/sys/dmt_sponsor.jsp", {}, "", "127.0.0.1"}).body; }

    // RecentAudit's records are inserted at the front, reversing them. Since RecentAudit gives
    // newest first, this yields oldest first, the order the audit test lists actions in.
    std::vector<std::string> AuditActions()
    {
        std::vector<std::string> actions;
        for (const AuditRecord& record : m_storage->RecentAudit(100))
            actions.insert(actions.begin(), record.operatorName + " " + record.action);
        return actions;
    }

    TempDir m_dataDir;
    std::unique_ptr<Storage> m_storagePointer;
    // Plain alias of m_storagePointer, valid only after SetUp has opened the storage.
    Storage* m_storage = nullptr;
    // Minimum cost keeps quick the several hashes each case computes.
    PasswordHasher m_hasher{PasswordHasher::Cost::Minimum};
    int64_t m_now = Start;
    // Optional so construction can wait until SetUp has the storage. Members are destroyed in
    // reverse order, so both handlers go before the storage, and m_dataDir, declared first, goes
    // last.
    std::optional<ConsolePages> m_console;
    std::optional<ServerPages> m_pages;
};

TEST_P(ConsoleTest, NoPageWithoutASessionAndTheSessionCookieKeepsToItsSite)
{
    Browser stranger;
    struct Case
    {
        const char* method;
        const char* path;
    };
    const Case cases[] = {
        {"GET", "/admin/"},
        {"GET", "/admin/alerts"},
        {"GET", "/admin/messages"},
        {"GET", "/admin/sites"},
        {"GET", "/admin/sites/edit"},
        {"GET", "/admin/sites/logo"},
        {"GET", "/admin/numbers"},
        {"GET", "/admin/players"},
        {"GET", "/admin/audit"},
        {"POST", "/admin/alerts/publish"},
        {"POST", "/admin/sites/visibility"},
        {"POST", "/admin/players/disable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // The POST form carries the fields of all three actions, so a refusal comes from the
        // missing session, not from missing input.
        const PageResponse response = std::string(c.method) == "GET" ? Get(stranger, c.path, {{"id", "101"}})
                                                                     : Post(stranger, c.path,
                                                                            {{"site", "101"},
                                                                             {"kind", "jackpot"},
                                                                             {"text", "x"},
                                                                             {"ttl", "5"},
                                                                             {"id", "101"},
                                                                             {"hidden", "1"}});
        // A bare redirect to the log-in page, with no body that could leak page content.
        EXPECT_EQ(response.status, 303);
        EXPECT_EQ(HeaderOf(response, "Location"), "/admin/login");
        EXPECT_EQ(response.body, "");
    }
    // The preview answers 401 instead of a redirect. The two checks after it confirm that the
    // refused posts stored nothing.
    EXPECT_EQ(Get(stranger, "/admin/preview", {{"text", "<b>x</b>"}}).status, 401);
    EXPECT_TRUE(m_storage->CurrentAlerts(m_now).empty()) << "nothing was published";
    EXPECT_FALSE(m_storage->FindSite("101")->hidden);

    Browser boss;
    const PageResponse login = LogIn(boss, "boss", BossPassword);
    ASSERT_EQ(login.status, 303);
    std::string cookie;
    // Keeps the last Set-Cookie whose value begins with the session cookie's name; other
    // Set-Cookie headers of the log-in answer are not checked.
    for (const auto& [name, value] : login.headers) {
        if (name == "Set-Cookie" && value.starts_with(ConsoleSessions::CookieName))
            cookie = value;
    }
    // Each attribute is sought with its leading "; ", so a word such as Secure inside the value
    // would not count.
    for (const char* flag : {"; Path=/", "; Secure", "; HttpOnly", "; SameSite=Strict"})
        EXPECT_NE(cookie.find(flag), std::string::npos) << cookie << " lacks " << flag;
    EXPECT_EQ(cookie.find("Domain"), std::string::npos) << "a __Host- cookie names no domain";
    const PageResponse page = Get(boss, "/admin/alerts");
    EXPECT_EQ(page.status, 200);
    // These headers are checked only for being present and non-empty, not for their values.
    for (const char* header : {"Content-Security-Policy", "X-Frame-Options", "Cache-Control"})
        EXPECT_FALSE(HeaderOf(page, header).empty()) << header;
}

TEST_P(ConsoleTest, SessionsAreMadeAtLogInOnlyAndEndWhenIdleOrLoggedOut)
{
    // An attacker plants a session value of their choosing in the victim's browser.
    const std::string planted(64, 'a');
    Browser victim;
    victim.cookies[ConsoleSessions::CookieName] = planted;
    EXPECT_EQ(Get(victim, "/admin/alerts").status, 303) << "a value nobody was given opens nothing";
    ASSERT_EQ(LogIn(victim, "boss", BossPassword).status, 303);
    // Read after the log-in, whose Set-Cookie replaced the planted value in the browser's map
    // through Take.
    const std::string issued = victim.cookies[ConsoleSessions::CookieName];
    EXPECT_NE(issued, planted) << "the log-in hands out a value of its own";
    Browser attacker;
    attacker.cookies[ConsoleSessions::CookieName] = planted;
    // A second browser holding the planted value still gets no page, so the log-in did not adopt
    // the value it found.
    EXPECT_EQ(Get(attacker, "/admin/alerts").status, 303);
    // The database knows only the value's hash.
    EXPECT_FALSE(m_storage->FindConsoleSession(issued).has_value());
    EXPECT_TRUE(m_storage->FindConsoleSession(Sha256Hex(issued)).has_value());

    // Activity keeps the session; fifteen idle minutes end it.
    m_now += 14 * 60;
    EXPECT_EQ(Get(victim, "/admin/alerts").status, 200);
    m_now += 14 * 60;
    EXPECT_EQ(Get(victim, "/admin/alerts").status, 200);
    // Worked: 14 + 14 minutes have passed since log-in, yet both requests succeeded, so the limit
    // counts from the last request. Fifteen minutes and one second (901 s) after it, the session
    // is gone.
    m_now += 15 * 60 + 1;
    EXPECT_EQ(Get(victim, "/admin/alerts").status, 303);

    // Logging out ends the session for every copy of its cookie.
    Browser boss = LoggedIn("boss", BossPassword);
    // Copied before logging out, so copy keeps the cookie value whatever the logout response does
    // to boss's cookies.
    const Browser copy = boss;
    EXPECT_EQ(Post(boss, "/admin/logout", {{"csrf", Csrf(boss)}}).status, 303);
    Browser stolen = copy;
    EXPECT_EQ(Get(stolen, "/admin/alerts").status, 303);

    // A disabled operator's session ends at its next request.
    Browser pub = LoggedIn("pub", PublisherPassword);
    // Disabled straight in storage while pub's session is open. The next request is already
    // refused, and a fresh log-in gets 401, not a redirect.
    auto record = m_storage->FindOperator("pub");
    record->disabled = true;
    m_storage->SaveOperator(*record);
    EXPECT_EQ(Get(pub, "/admin/alerts").status, 303);
    EXPECT_EQ(LogIn(pub, "pub", PublisherPassword).status, 401);
}

TEST_P(ConsoleTest, FormsWithoutTheirSessionsCsrfTokenChangeNothing)
{
    Browser boss = LoggedIn("boss", BossPassword);
    Browser other = LoggedIn("pub", PublisherPassword);
    const std::multimap<std::string, std::string> alert = {
        {"site", "101"}, {"kind", "jackpot"}, {"text", "Jackpot 500"}, {"ttl", "60"}};
    // The list is built before the loop, so Csrf(other) and Csrf(boss) are each fetched once. The
    // four tokens are empty, a short one, another session's valid token, and boss's own token with
    // one character added; each gets 403 and stores nothing.
    for (const std::string& token : {std::string(), std::string("0123"), Csrf(other), Csrf(boss) + "0"}) {
        SCOPED_TRACE("token " + token);
        auto form = alert;
        form.emplace("csrf", token);
        const PageResponse response = Post(boss, "/admin/alerts/publish", form);
        EXPECT_EQ(response.status, 403);
        EXPECT_NE(response.body.find("This form has expired"), std::string::npos);
    }
    EXPECT_TRUE(m_storage->CurrentAlerts(m_now).empty());

    // The log-in form carries its own token, bound to a cookie of the browser that fetched it.
    Browser fresh;
    // The GET gives fresh the cookie the real token is bound to, so the refusal below comes from
    // the 64-character token not matching it.
    Get(fresh, "/admin/login");
    EXPECT_EQ(
        Post(fresh, "/admin/login", {{"login", std::string(64, 'b')}, {"name", "boss"}, {"password", BossPassword}})
            .status,
        403);
    // No session cookie was set, so the refused log-in opened nothing, despite the right password.
    EXPECT_EQ(fresh.cookies.count(ConsoleSessions::CookieName), 0u);

    auto form = alert;
    form.emplace("csrf", Csrf(boss));
    // The same form with the session's own token passes, showing the refusals above came from the
    // token alone.
    EXPECT_EQ(Post(boss, "/admin/alerts/publish", form).status, 303);
    EXPECT_EQ(AlertText("101", "jackpot"), "Jackpot 500");
}

TEST(Totp, CodesOfTheReferenceVectorsAndBase32)
{
    // RFC 6238's SHA-1 vectors, last six digits; RFC 4648's base32 vectors.
    const std::string secret = "12345678901234567890";
    const std::pair<int64_t, const char*> vectors[] = {
        {59, "287082"},         {1111111109, "081804"}, {1111111111, "050471"},
        {1234567890, "005924"}, {2000000000, "279037"}, {20000000000, "353130"},
    };
    for (const auto& [time, code] : vectors) {
        SCOPED_TRACE(time);
        // Integer division turns seconds into the step counter, so every time within one step
        // gives the same code.
        EXPECT_EQ(TotpCode(secret, time / TotpStepSeconds), code);
    }
    for (const auto& [plain, encoded] :
         {std::pair{"f", "MY"}, std::pair{"foob", "MZXW6YQ"}, std::pair{"foobar", "MZXW6YTBOI"}}) {
        EXPECT_EQ(Base32Encode(plain), encoded);
        // Decoding accepts trailing = padding appended to the unpadded form.
        EXPECT_EQ(Base32Decode(std::string(encoded) + "===="), plain);
    }
    EXPECT_EQ(Base32Decode("mzxw 6ytb oi"), "foobar") << "as authenticator apps show it";
    // '1' is outside the base32 alphabet, so the whole decode fails with nullopt instead of
    // skipping the character.
    EXPECT_EQ(Base32Decode("MZ1W"), std::nullopt);
}

TEST_P(ConsoleTest, OneTimeCodesAreNeededWorkWithinAStepAndOnlyOnce)
{
    auto record = m_storage->FindOperator("boss");
    // NewTotpSecret gives the base32 text stored on the operator; codes are computed from the
    // decoded bytes, hence Base32Decode below.
    record->totpSecret = NewTotpSecret();
    m_storage->SaveOperator(*record);
    const std::string secret = *Base32Decode(record->totpSecret);
    // The step the current time falls in; the attempts below use codes for steps around it.
    const int64_t step = m_now / TotpStepSeconds;

    const auto logIn = [&](const std::string& password, const std::string& code) {
        // A fresh browser per attempt, so no cookie carries over and each attempt fetches its own
        // login token.
        Browser browser;
        return LogIn(browser, "boss", password, code).status;
    };
    EXPECT_EQ(logIn(BossPassword, ""), 401) << "no code";
    // Two steps ahead is refused, while one step behind is accepted further down.
    EXPECT_EQ(logIn(BossPassword, TotpCode(secret, step + 2)), 401) << "a later code";
    EXPECT_EQ(logIn("wrong password", TotpCode(secret, step)), 401);
    EXPECT_EQ(logIn(BossPassword, TotpCode(secret, step - 1)), 303) << "a step late";
    EXPECT_EQ(logIn(BossPassword, TotpCode(secret, step - 1)), 401) << "spent";
    // This step's code was sent with the wrong password three attempts earlier, yet it works here,
    // so a failed password does not spend the code. Once used, though, a code is refused even with
    // the right password.
    EXPECT_EQ(logIn(BossPassword, TotpCode(secret, step)), 303);
    EXPECT_EQ(logIn(BossPassword, TotpCode(secret, step)), 401) << "spent";
}

TEST_P(ConsoleTest, FailedLogInsBackOffAsThePlayersDo)
{
    Browser guesser;
    // Five wrong passwords from one browser each get 401; the sixth attempt is refused whatever
    // the password.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LogIn(guesser, "boss", "guess " + std::to_string(i)).status, 401) << i;
    const PageResponse throttled = LogIn(guesser, "boss", BossPassword);
    EXPECT_EQ(throttled.status, 429) << "the right password waits its turn too";
    EXPECT_GT(throttled.retryAfterSeconds, 0);
    EXPECT_EQ(throttled.throttledBy, "console-login");
    // The players' counters are their own: the players' log-in is unaffected.
    EXPECT_EQ(m_storage->ReadAttempts("login-account", "boss").count, 0);
    // Ten minutes (600 s) later the back-off has passed and the right password logs in.
    m_now += 600;
    EXPECT_EQ(LogIn(guesser, "boss", BossPassword).status, 303);
}

TEST_P(ConsoleTest, PublishersPublishButAdministratorsPagesAreRefusedToThem)
{
    Browser pub = LoggedIn("pub", PublisherPassword);
    // The console root sends a publisher to the alerts page.
    EXPECT_EQ(HeaderOf(Get(pub, "/admin/"), "Location"), "/admin/alerts");
    for (const char* path : {"/admin/alerts", "/admin/messages"})
        EXPECT_EQ(Get(pub, path).status, 200) << path;
    // The token is taken once and reused for both refused posts and the publish at the end.
    const std::string csrf = Csrf(pub);
    for (const char* path : {"/admin/sites", "/admin/sites/edit", "/admin/numbers", "/admin/players", "/admin/audit",
                             "/admin/players/view"}) {
        SCOPED_TRACE(path);
        const PageResponse response = Get(pub, path, {{"id", "101"}});
        EXPECT_EQ(response.status, 403);
        EXPECT_NE(response.body.find("for administrators"), std::string::npos);
    }
    // Both posts carry a valid token, so the 403 comes from the role. The checks after them
    // confirm that site 101 stays shown and demo stays enabled.
    EXPECT_EQ(Post(pub, "/admin/sites/visibility", {{"csrf", csrf}, {"id", "101"}, {"hidden", "1"}}).status, 403);
    EXPECT_EQ(Post(pub, "/admin/players/disable", {{"csrf", csrf}, {"id", "1"}}).status, 403);
    EXPECT_FALSE(m_storage->FindSite("101")->hidden);
    EXPECT_EQ(m_storage->FindUserByName("demo")->disabledAt, 0);
    // The navigation offers a publisher only its own pages.
    EXPECT_EQ(Get(pub, "/admin/alerts").body.find("/admin/sites"), std::string::npos);

    // Publishing itself is open to publishers, and the service lists the alert at once.
    EXPECT_EQ(Post(pub, "/admin/alerts/publish",
                   {{"csrf", csrf}, {"site", "102"}, {"kind", "hotnews"}, {"text", "News"}, {"ttl", "5"}})
                  .status,
              303);
    EXPECT_EQ(AlertText("102", "hotnews"), "News");
}

TEST_P(ConsoleTest, AlertsAndMessagesReachTheServicePagesAndLeaveThemAgain)
{
    Browser boss = LoggedIn("boss", BossPassword);
    const std::string csrf = Csrf(boss);

    // Refused input keeps what was typed, says why and stores nothing.
    struct Refusal
    {
        const char* name;
        std::multimap<std::string, std::string> form;
        const char* reason;
    };
    // Each refusal changes one field of an otherwise valid form. The expected reason is a fragment
    // of the message, and the last case also feeds the textarea check below.
    const Refusal refusals[] = {
        {"unknown site", {{"site", "999"}, {"kind", "jackpot"}, {"text", "T"}, {"ttl", "5"}}, "one of the directory"},
        {"unknown kind", {{"site", "101"}, {"kind", "bonus"}, {"text", "T"}, {"ttl", "5"}}, "the kind is one of"},
        {"empty text", {{"site", "101"}, {"kind", "jackpot"}, {"text", ""}, {"ttl", "5"}}, "1 to 1000 characters"},
        {"line break", {{"site", "101"}, {"kind", "jackpot"}, {"text", "a\nb"}, {"ttl", "5"}}, "1 to 1000 characters"},
        {"no lifetime",
         {{"site", "101"}, {"kind", "jackpot"}, {"text", "Kept <b>text</b>"}, {"ttl", "0"}},
         "time to live"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        auto form = refusal.form;
        form.emplace("csrf", csrf);
        const PageResponse response = Post(boss, "/admin/alerts/publish", form);
        EXPECT_EQ(response.status, 400);
        EXPECT_NE(response.body.find(refusal.reason), std::string::npos) << response.body;
    }
    // The refused form comes back with the typed text, escaped inside the textarea, so markup in
    // it cannot break the page.
    EXPECT_NE(Post(boss, "/admin/alerts/publish",
                   {{"csrf", csrf}, {"site", "101"}, {"kind", "jackpot"}, {"text", "Kept <b>text</b>"}, {"ttl", "0"}})
                  .body.find("Kept &lt;b&gt;text&lt;/b&gt;</textarea>"),
              std::string::npos);
    // None of the refused posts stored an alert.
    EXPECT_TRUE(m_storage->CurrentAlerts(m_now).empty());

    // The text mixes markup with a non-ASCII byte. The literal is split because a hex escape would
    // otherwise swallow the hex digits 9, 0, 0 that follow it.
    const PageResponse published = Post(boss, "/admin/alerts/publish",
                                        {{"csrf", csrf},
                                         {"site", "101"},
                                         {"kind", "jackpot"},
                                         {"text", "Jackpot <b>\xA3"
                                                  "900</b>"},
                                         {"link", "/demo/101/"},
                                         {"ttl", "30"}});
    ASSERT_EQ(published.status, 303);
    // The redirect carries the new alert's id, 1 here, which the page request below passes back.
    EXPECT_EQ(HeaderOf(published, "Location"), "/admin/alerts?done=published&id=1");
    // The service list escapes the markup, while the console's live list below renders it.
    EXPECT_EQ(AlertText("101", "jackpot"), "Jackpot &lt;b&gt;\xA3"
                                           "900&lt;/b&gt;");
    const PageResponse page = Get(boss, "/admin/alerts", {{"done", "published"}, {"id", "1"}});
    EXPECT_NE(page.body.find("Alert 1 published"), std::string::npos);
    EXPECT_NE(page.body.find("Jackpot <b>\xA3"
                             "900</b>"),
              std::string::npos)
        << "the live list renders the markup";
    // No time has passed since publishing, so all 30 minutes of the ttl are left.
    EXPECT_NE(page.body.find("<td>30</td>"), std::string::npos) << "minutes left";
    // The preview renders the markup the same way, and only markup.
    EXPECT_EQ(Get(boss, "/admin/preview", {{"text", "<b>Big</b> <script>x</script>"}}).body,
              "<b>Big</b> &lt;script&gt;x&lt;/script&gt;");

    // Clearing removes the alert from the service list; clearing again finds nothing and gets 400.
    EXPECT_EQ(Post(boss, "/admin/alerts/clear", {{"csrf", csrf}, {"site", "101"}, {"kind", "jackpot"}}).status, 303);
    EXPECT_EQ(AlertText("101", "jackpot"), "");
    EXPECT_EQ(Post(boss, "/admin/alerts/clear", {{"csrf", csrf}, {"site", "101"}, {"kind", "jackpot"}}).status, 400);

    ASSERT_EQ(Post(boss, "/admin/messages/post",
                   {{"csrf", csrf}, {"text", "Maintenance at <b>3am</b>"}, {"url", "/help"}, {"ttl", "60"}})
                  .status,
              303);
    const auto messages = [&] {
        return m_pages->Handle({"/sys/dmt_msg.jsp", {{"lid", "-1"}, {"uid", "1"}}, "svc.example", "127.0.0.1"}).body;
    };
    EXPECT_NE(messages().find("<msg>Maintenance at &lt;b&gt;3am&lt;/b&gt;</msg><url>http://svc.example/help</url>"),
              std::string::npos)
        << messages();
    // The message's id is scraped from the console list, as the page's own form would carry it.
    const std::string id = Find(Get(boss, "/admin/messages").body, "name=\"id\" value=\"([0-9]+)\"");
    EXPECT_EQ(Post(boss, "/admin/messages/end", {{"csrf", csrf}, {"id", id}}).status, 303);
    // Once the message is ended, the service lists none (size="0") and the console says none is
    // live.
    EXPECT_NE(messages().find("size=\"0\""), std::string::npos) << messages();
    EXPECT_NE(Get(boss, "/admin/messages").body.find("No message is live"), std::string::npos);
}

TEST_P(ConsoleTest, SitesAreEditedAddedHiddenReorderedAndGetTheirLogos)
{
    Browser boss = LoggedIn("boss", BossPassword);
    const std::string csrf = Csrf(boss);
    // Edits site 101 in place, with original naming the site being changed. The directory then
    // shows the name escaped, the URL percent-encoded, the new position, and a logo URL built from
    // the service's x:1 host.
    const std::multimap<std::string, std::string> edit = {{"csrf", csrf},
                                                          {"original", "101"},
                                                          {"name", "First <b>Again</b>"},
                                                          {"site_url", "https://first.example/"},
                                                          {"register_url", ""},
                                                          {"description_url", "/demo/101/"},
                                                          {"position", "7"},
                                                          {"new", "1"}};
    ASSERT_EQ(Post(boss, "/admin/sites/save", edit).status, 303);
    std::string directory = Directory();
    EXPECT_NE(directory.find("<ID>101</ID><Name>First &lt;b&gt;Again&lt;/b&gt;</Name><SiteURL>https%3A%2F%2Ffirst"),
              std::string::npos)
        << directory;
    EXPECT_NE(directory.find("<Position>7</Position><ImageURL>http://x:1/sys/logo/101_logo.gif</ImageURL><Status>N"),
              std::string::npos);

    // A new site, and one whose ID is taken.
    const std::multimap<std::string, std::string> added = {
        {"csrf", csrf}, {"id", "night7"}, {"name", "Night"}, {"position", "99"}, {"site_url", "http://n.example/"}};
    // A site added under its own id at position 99 appears in the directory; posting the same id
    // again is refused with exists already.
    ASSERT_EQ(Post(boss, "/admin/sites/save", added).status, 303);
    EXPECT_NE(Directory().find("<ID>night7</ID>"), std::string::npos);
    EXPECT_NE(Post(boss, "/admin/sites/save", added).body.find("exists already"), std::string::npos);
    // Position 100 under a fresh id is refused and nothing is stored, so 99 is accepted and 100 is
    // not.
    auto badPosition = added;
    badPosition.find("position")->second = "100";
    badPosition.find("id")->second = "other";
    EXPECT_EQ(Post(boss, "/admin/sites/save", badPosition).status, 400);
    EXPECT_FALSE(m_storage->FindSite("other"));

    // Hidden: out of the directory, its alerts out of the alert list, the log-in counts it no more.
    m_storage->PublishAlert({0, "102", AlertKind::Event, "Event", "", m_now, m_now + 600});
    ASSERT_EQ(Post(boss, "/admin/sites/visibility", {{"csrf", csrf}, {"id", "102"}, {"hidden", "1"}}).status, 303);
    EXPECT_EQ(Directory().find("<ID>102</ID>"), std::string::npos);
    // Three sites remain listed: 101, 103 and night7, with 102 hidden.
    EXPECT_NE(Directory().find("size=\"3\""), std::string::npos);
    EXPECT_EQ(AlertText("102", "event"), "");
    EXPECT_NE(Get(boss, "/admin/sites").body.find("hidden-site\" data-site=\"102\""), std::string::npos);
    // Showing 102 again brings its alert back, so hiding did not delete it.
    ASSERT_EQ(Post(boss, "/admin/sites/visibility", {{"csrf", csrf}, {"id", "102"}, {"hidden", "0"}}).status, 303);
    EXPECT_EQ(AlertText("102", "event"), "Event");

    // Reordered all at once, or not at all.
    EXPECT_EQ(Post(boss, "/admin/sites/order",
                   {{"csrf", csrf}, {"position-103", "5"}, {"position-102", "12"}, {"position-101", "x"}})
                  .status,
              400);
    EXPECT_EQ(m_storage->FindSite("103")->position, 12);
    ASSERT_EQ(Post(boss, "/admin/sites/order", {{"csrf", csrf}, {"position-103", "5"}, {"position-102", "12"}}).status,
              303);
    directory = Directory();
    EXPECT_LT(directory.find("<ID>101</ID>"), directory.find("<ID>103</ID>"));
    EXPECT_LT(directory.find("<ID>103</ID>"), directory.find("<ID>102</ID>")) << "Top UK before Top 10";

    // Logos: GIFs of a sane size only; a good one is what the service then serves.
    struct Upload
    {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    // Only the last case is accepted, so the logo left stored is that 2000-byte GIF of 210 by 225.
    // Each refused case is wrong in one way: no GIF header, one byte over MaxLogoBytes, zero
    // width, or a width of 4096.
    const Upload uploads[] = {
        {"PNG", "\x89PNG\r\n\x1a\n" + std::string(64, '\0'), false},
        {"too large", Gif(210, 225, MaxLogoBytes + 1), false},
        {"no pixels", Gif(0, 225), false},
        {"too wide", Gif(4096, 10), false},
        {"popup size", Gif(210, 225, 2000), true},
    };
    for (const Upload& upload : uploads) {
        SCOPED_TRACE(upload.name);
        const PageResponse response = Post(boss, "/admin/sites/logo", {{"csrf", csrf}, {"id", "101"}},
                                           {{"logo", {"logo.gif", "image/gif", upload.bytes}}});
        EXPECT_EQ(response.status, upload.accepted ? 303 : 400) << response.body;
    }
    // The service serves the stored logo byte for byte, and the console's logo page gives the same
    // bytes.
    const PageResponse logo = m_pages->Handle({"/sys/logo/101_logo.gif", {}, "", "127.0.0.1"});
    EXPECT_EQ(logo.body, Gif(210, 225, 2000));
    EXPECT_EQ(Get(boss, "/admin/sites/logo", {{"id", "101"}}).body, logo.body);
    // No file with .new appended to the logo path remains after the uploads.
    EXPECT_FALSE(std::filesystem::exists(LogoPath(m_dataDir.Path(), "101") + ".new"));
}

TEST_P(ConsoleTest, ADisabledPlayerCannotLogInAndItsLogInAddressesAreShown)
{
    // Logs demo in through the service and returns the id attribute of its answer: 1 for demo, -1
    // when refused.
    const auto logIn = [&](const std::string& address) {
        const std::string body = m_pages
                                     ->Handle({"/sys/dmt_login.jsp",
                                               {{"un", "demo"}, {"pw", "demo1234"}, {"v", "1.0.0.1"}, {"mac", "noMAC"}},
                                               "",
                                               address})
                                     .body;
        return Find(body, "id=\"(-?[0-9]+)\"");
    };
    EXPECT_EQ(logIn("198.51.100.7"), "1");
    // A minute apart, so the two log-ins have distinct times to order by.
    m_now += 60;
    EXPECT_EQ(logIn("203.0.113.9"), "1");

    Browser boss = LoggedIn("boss", BossPassword);
    // Searching DE finds demo, so the search ignores case.
    const std::string found = Get(boss, "/admin/players", {{"q", "DE"}}).body;
    EXPECT_NE(found.find("/admin/players/view?id=1\">demo</a>"), std::string::npos) << found;
    std::string page = Get(boss, "/admin/players/view", {{"id", "1"}}).body;
    EXPECT_LT(page.find("203.0.113.9"), page.find("198.51.100.7")) << "newest first";

    // Disabling through the console reaches the service: the right password now gives -1, and the
    // password-change answer names the account disabled.
    ASSERT_EQ(Post(boss, "/admin/players/disable", {{"csrf", Csrf(boss)}, {"id", "1"}}).status, 303);
    EXPECT_EQ(logIn("198.51.100.7"), "-1") << "the right password no longer logs in";
    const std::string changePassword =
        m_pages
            ->Handle({"/sys/dmt_client.jsp",
                      {{"ac", "P"}, {"p1", "1"}, {"p2", "newpass123"}, {"p3", "demo1234"}},
                      "",
                      "198.51.100.7"})
            .body;
    EXPECT_NE(changePassword.find("disabled"), std::string::npos) << changePassword;
    page = Get(boss, "/admin/players/view", {{"id", "1"}}).body;
    EXPECT_NE(page.find("disabled since"), std::string::npos);
    // Two records, the two log-ins before disabling; the refused one added none.
    EXPECT_EQ(m_storage->RecentLogins(1, 10).size(), 2u) << "the refused log-in is no log-in";

    // Enabling restores log-in with the same password.
    ASSERT_EQ(Post(boss, "/admin/players/enable", {{"csrf", Csrf(boss)}, {"id", "1"}}).status, 303);
    EXPECT_EQ(logIn("198.51.100.7"), "1");
}

TEST_P(ConsoleTest, NumbersOfAScriptedDay)
{
    // Hour h of the day: h log-ins, one new account every third hour, clicks on the jackpot popup
    // of site 101 (the morning's alert, then the afternoon's), on site 103's Goto link and on a
    // system message; the chat counted at 10 + h members.
    const int64_t morning =
        m_storage->PublishAlert({0, "101", AlertKind::Jackpot, "Morning", "", Start, Start + 86400});
    int64_t afternoon = 0;
    const int64_t message = m_storage->PostMessage({0, "Hello", "", Start, Start + 86400});
    int accounts = 0;
    for (int hour = 0; hour < 24; ++hour) {
        // One minute into each hour, so every event lands inside its hour's slice.
        m_now = Start + hour * 3600 + 60;
        if (hour == 12)
            afternoon = m_storage->PublishAlert({0, "101", AlertKind::Jackpot, "Afternoon", "", m_now, m_now + 86400});
        // h log-ins in hour h, each from its own address: 0 + 1 + ... + 23 = 276 in all.
        for (int i = 0; i < hour; ++i) {
            m_pages->Handle({"/sys/dmt_login.jsp",
                             {{"un", "demo"}, {"pw", "demo1234"}, {"v", "1"}, {"mac", "x"}},
                             "",
                             "10.0.0." + std::to_string(i)});
        }
        // Hours 0, 3, ..., 21 make eight accounts named playera to playerh; with demo, that is
        // nine new accounts.
        if (hour % 3 == 0) {
            const std::string name = "player" + std::string(1, static_cast<char>('a' + accounts++));
            m_pages->Handle({"/sys/dmt_client.jsp",
                             {{"ac", "N"}, {"p1", name}, {"p2", "password1"}, {"p3", name + "@mail.example"}},
                             "",
                             "10.1.0." + std::to_string(hour)});
        }
        // Each hour, one click on site 101 at pos 3 and one on 103 at pos 1. The report counts
        // them as an alert click and a directory click: two site clicks an hour, 24 of each kind.
        m_pages->Handle({"/sys/dmt_track.jsp", {{"site", "101"}, {"pos", "3"}}, "", "10.2.0.1"});
        m_pages->Handle({"/sys/dmt_track.jsp", {{"site", "103"}, {"pos", "1"}}, "", "10.2.0.1"});
        // One click an hour on the message posted above.
        m_pages->Handle({"/sys/dmt_msgtrack.jsp", {{"id", std::to_string(message)}}, "", "10.2.0.1"});
        // A census of 10 + h, so the day's peak is 33, at hour 23.
        m_storage->RecordChatCensus(m_now, 10 + hour);
    }
    // Yesterday's events stay out of today's numbers.
    m_storage->RecordChatCensus(Start - 60, 999);
    // Half past hour 23, so the report's day is the one starting at Start.
    m_now = Start + 23 * 3600 + 1800;

    const NumbersReport report = BuildNumbersReport(*m_storage, NumbersPeriod::Day, m_now);
    // Twenty-four hourly slices beginning at Start.
    ASSERT_EQ(report.slices.count, 24);
    EXPECT_EQ(report.slices.from, Start);
    for (int hour = 0; hour < 24; ++hour) {
        SCOPED_TRACE(hour);
        const auto h = static_cast<size_t>(hour);
        EXPECT_EQ(report.logins[h], hour);
        EXPECT_EQ(report.newAccounts[h], (hour % 3 == 0 ? 1 : 0) + (hour == 0 ? 1 : 0)) << "demo came first";
        EXPECT_EQ(report.siteClicks[h], 2);
        EXPECT_EQ(report.messageClicks[h], 1);
        EXPECT_EQ(report.chatPeaks[h], 10 + hour);
    }
    EXPECT_EQ(Total(report.logins), 276);
    // Alert clicks split by which jackpot was live: 12 for the morning's hours 0 to 11 and 12 for
    // the afternoon's hours 12 to 23, listed afternoon first.
    ASSERT_EQ(report.alerts.size(), 2u);
    EXPECT_EQ(report.alerts[0].alert.id, afternoon);
    EXPECT_EQ(report.alerts[0].clicks, 12);
    EXPECT_EQ(report.alerts[1].alert.id, morning);
    EXPECT_EQ(report.alerts[1].clicks, 12);
    ASSERT_EQ(report.sites.size(), 2u);
    EXPECT_EQ(report.sites[0].siteId, "101");
    EXPECT_EQ(report.sites[0].alertClicks, 24);
    EXPECT_EQ(report.sites[1].siteId, "103");
    EXPECT_EQ(report.sites[1].directoryClicks, 24);

    // The week: all of it on the last day.
    const NumbersReport week = BuildNumbersReport(*m_storage, NumbersPeriod::Week, m_now);
    EXPECT_EQ(week.logins, (std::vector<int64_t>{0, 0, 0, 0, 0, 0, 276}));
    EXPECT_EQ(week.chatPeaks, (std::vector<int64_t>{-1, -1, -1, -1, -1, 999, 33}));

    Browser boss = LoggedIn("boss", BossPassword);
    const std::string page = Get(boss, "/admin/numbers", {{"period", "day"}}).body;
    // New accounts read 9: the eight made here plus demo.
    for (const char* row :
         {"<th>Log-ins</th><td>276</td>", "<th>New accounts</th><td>9</td>", "<th>Clicks on alerts</th><td>24</td>",
          "<th>Clicks on directory links</th><td>24</td>", "<th>Players on-line (chat), at most</th><td>33</td>"})
        EXPECT_NE(page.find(row), std::string::npos) << row;
    // Hour 23 had 23 log-ins, which the last bar's title shows.
    EXPECT_NE(page.find("<title>23:00: 23</title>"), std::string::npos) << "the log-in chart's last bar";
}

TEST_P(ConsoleTest, TheAuditLogNamesEveryActionWithWhoAndWhere)
{
    Browser wrong;
    // One refused log-in under an existing name and one under a name no operator has; the second
    // is recorded as (unknown).
    LogIn(wrong, "boss", "not it");
    LogIn(wrong, "nobody", "not it");
    Browser boss = LoggedIn("boss", BossPassword);
    // Changed after logging in, so the log-in is recorded at the default address and every later
    // action at 192.0.2.99. The session keeps working from the new address.
    boss.address = "192.0.2.99";
    const std::string csrf = Csrf(boss);
    Post(boss, "/admin/alerts/publish",
         {{"csrf", csrf}, {"site", "101"}, {"kind", "event"}, {"text", "E"}, {"ttl", "5"}});
    Post(boss, "/admin/alerts/clear", {{"csrf", csrf}, {"site", "101"}, {"kind", "event"}});
    Post(boss, "/admin/messages/post", {{"csrf", csrf}, {"text", "M"}, {"ttl", "5"}});
    Post(boss, "/admin/messages/end", {{"csrf", csrf}, {"id", "1"}});
    // Saving and changing visibility both record site changed, hence the pair in the list.
    Post(boss, "/admin/sites/save", {{"csrf", csrf}, {"original", "103"}, {"name", "Third"}, {"position", "14"}});
    Post(boss, "/admin/sites/visibility", {{"csrf", csrf}, {"id", "103"}, {"hidden", "1"}});
    Post(boss, "/admin/sites/order", {{"csrf", csrf}, {"position-101", "2"}});
    Post(boss, "/admin/sites/logo", {{"csrf", csrf}, {"id", "101"}}, {{"logo", {"l.gif", "image/gif", Gif(10, 10)}}});
    Post(boss, "/admin/players/disable", {{"csrf", csrf}, {"id", "1"}});
    Post(boss, "/admin/players/enable", {{"csrf", csrf}, {"id", "1"}});
    Post(boss, "/admin/logout", {{"csrf", csrf}});

    EXPECT_EQ(AuditActions(),
              (std::vector<std::string>{"boss log-in refused", "(unknown) log-in refused", "boss logged in",
                                        "boss alert published", "boss alert cleared", "boss message posted",
                                        "boss message ended", "boss site changed", "boss site changed",
                                        "boss sites reordered", "boss logo uploaded", "boss player disabled",
                                        "boss player enabled", "boss logged out"}));
    // Newest three: records[0] is the log-out and records[1] the player enabled, whose detail
    // names the player. The clock never moved in this case, so its time equals m_now.
    const auto records = m_storage->RecentAudit(3);
    EXPECT_EQ(records[1].detail, "demo (id 1)");
    EXPECT_EQ(records[1].address, "192.0.2.99");
    EXPECT_EQ(records[1].at, m_now);
    // The oldest record, the first refused log-in, keeps the default address of the browser that
    // made it.
    EXPECT_EQ(m_storage->RecentAudit(100).back().address, "192.0.2.10");

    Browser again = LoggedIn("boss", BossPassword);
    // A new session's audit page shows the disable with its detail and address.
    const std::string page = Get(again, "/admin/audit").body;
    EXPECT_NE(page.find("<td>boss</td><td>player disabled</td><td>demo (id 1)</td><td>192.0.2.99</td>"),
              std::string::npos);
}

// Every TEST_P case runs once per backend, named by BackendTestName; the plain TEST above runs
// only once.
INSTANTIATE_TEST_SUITE_P(Backends, ConsoleTest, ::testing::Values(StorageBackend::Sqlite, StorageBackend::Postgres),
                         BackendTestName);
} // namespace
