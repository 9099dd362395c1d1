// The operator's console fed arbitrary requests from a logged-in administrator: a method line
// (GET or POST), a path line, then "name=value" lines (query values for GET, form fields for
// POST; raw bytes, as after decoding), "file:name=content" lines (uploaded files) and optionally
// a "Cookie:" line that replaces the session's. Forms carry the session's CSRF token unless the
// input gives one. Every answer must be a clear one (never an exception), and no page may carry
// a script or a script address (a URL attribute) that the console did not write itself, whatever
// was sent.
#include "server/DemoSeed.h"
#include "server/SqliteStorage.h"
#include "server/console/ConsolePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {
constexpr int64_t Now = 1'800'000'000;
const std::string SessionValue(64, 'a');
const std::string Csrf(64, 'c');

struct Console
{
    SqliteStorage storage{":memory:"};
    PasswordHasher hasher{PasswordHasher::Cost::Minimum};
    ConsolePages pages{storage, hasher, ConsoleSettings{}, [] { return Now; }};

    Console()
    {
        std::ostringstream log;
        SeedDemo(storage, hasher, Now, log);
        const auto id =
            storage.CreateOperator({0, "boss", hasher.Hash("boss password 1"), OperatorRole::Administrator, "", Now});
        storage.CreateConsoleSession({Sha256Hex(SessionValue), *id, Csrf, Now, Now, "127.0.0.1"});
    }
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
// A "javascript:" address where a browser would follow or load it: the value of an attribute
// that holds a URL, after the blanks and control characters a browser skips. (What a player typed
// may come back as text or as a field's value: that runs nothing.)
bool HasScriptAddress(const std::string& page)
{
    for (const char* attribute : {"href=", "src=", "action=", "formaction="}) {
        for (size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1)) {
            size_t value = at + std::char_traits<char>::length(attribute);
            while (value < page.size() &&
                   (page[value] == '"' || page[value] == '\'' || static_cast<unsigned char>(page[value]) <= ' '))
                ++value;
            if (page.compare(value, 11, "javascript:") == 0)
                return true;
        }
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Console console;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    PageRequest request;
    request.remoteAddress = "127.0.0.1";
    request.cookie = std::string(ConsoleSessions::CookieName) + "=" + SessionValue;
    std::getline(input, request.method);
    std::getline(input, request.path);
    std::string line;
    while (std::getline(input, line)) {
        if (line.starts_with("Cookie:")) {
            request.cookie = line.substr(7);
            continue;
        }
        const bool file = line.starts_with("file:");
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(file ? 5 : 0, equals - (file ? 5 : 0));
        const std::string value = line.substr(equals + 1);
        if (file)
            request.files[name] = {"upload", "application/octet-stream", value};
        else
            (request.method == "POST" ? request.form : request.params).emplace(name, value);
    }
    if (request.method == "POST" && !request.form.count("csrf"))
        request.form.emplace("csrf", Csrf);
    // Keeps the session alive whatever the pages did to it.
    console.storage.TouchConsoleSession(Sha256Hex(SessionValue), Now);

    const PageResponse response = console.pages.Handle(request);
    constexpr int Clear[] = {200, 303, 400, 401, 403, 404, 429, 503};
    if (std::find(std::begin(Clear), std::end(Clear), response.status) == std::end(Clear))
        std::abort();
    if (response.contentType.starts_with("text/html")) {
        const std::string page = Lower(response.body);
        if (Count(page, "<script") > 1 || HasScriptAddress(page))
            std::abort();
        if (Count(page, "<script") == 1 &&
            page.find("<script src=\"/admin/console.js\" defer></script>") == std::string::npos)
            std::abort();
    }
    return 0;
}
