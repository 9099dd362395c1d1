/*
 * Exercises the update engine's fetch of its control file, and the file downloader, against
 * RawTcpServer, a local server that answers with scripted bytes. ProbeEngine replaces the control
 * file's processing with a recorder, so a test can see what was fetched and whether the engine
 * went on to act on it at all. The checks cover the outcome, the progress reports, the raw
 * requests the server received and that no dialog was shown.
 */
#include "update/UpdateEngine.h"

#include "platform/Files.h"
#include "platform/ScriptedDialogs.h"
#include "support/RawTcpServer.h"
#include "support/TempDir.h"
#include "update/UpdateDownload.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {
std::string Http(const std::string& statusLine, const std::string& body)
{
    // Content-Length always matches the body: Http("200 OK", "ab") announces 2 bytes.
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps "\r\n" byte for byte; a missing file reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps what the check fetched, the way the control file reader will get it.
class ProbeEngine : public UpdateEngine
{
public:
    using UpdateEngine::UpdateEngine;
    std::string path;
    std::string content;
    int reads = 0;

protected:
    UpdateOutcome ProcessControlFile(const std::string& controlFile) override
    {
        // The copy is read during the call, because the engine deletes it afterwards, as the first
        // test checks.
        ++reads;
        path = controlFile;
        content = ReadAll(controlFile);
        return UpdateOutcome::NoChange;
    }
};

// CRLF line ends, so the test compares the download byte for byte.
const std::string ControlFile = "[update]\r\nnewversion=2.0.0.0\r\nlocalversion={APP}\\daubmate.exe\r\n";

TEST(UpdateEngine, FetchesTheControlFileUncachedAndDeletesItsCopy)
{
    RawTcpServer server(RawTcpServer::Answer(Http("200 OK", ControlFile)));
    ScriptedDialogs dialogs;
    ProbeEngine engine(server.Url("/sys/Daubmate.INF"), dialogs, [] { return true; });
    std::vector<std::pair<int64_t, int64_t>> reports;
    engine.OnFileProgress = [&](const std::string&, int64_t position, int64_t size) {
        reports.emplace_back(position, size);
    };

    // NoChange here is ProbeEngine's own answer.
    EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange);
    ASSERT_EQ(engine.reads, 1);
    EXPECT_EQ(engine.content, ControlFile);
    EXPECT_EQ(std::filesystem::path(engine.path).filename(), "Daubmate.INF");
    EXPECT_FALSE(std::filesystem::exists(engine.path));
    // Both the downloaded copy and the folder that held it are gone after the run.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(engine.path).parent_path()));
    // The control file's own download reports its progress: in one block, all of it.
    const auto whole = static_cast<int64_t>(ControlFile.size());
    // A single report with position equal to size: the whole body arrived as one block.
    EXPECT_EQ(reports, (std::vector<std::pair<int64_t, int64_t>>{{whole, whole}}));
    EXPECT_TRUE(dialogs.Seen().empty());

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    // The request must ask for exactly the control file's path and carry the no-cache headers and
    // the update user agent.
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /sys/Daubmate.INF HTTP/1.1");
    EXPECT_NE(request.find("\r\nUser-Agent: DaubmateUpdate\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nPragma: no-cache\r\n"), std::string::npos);
}

TEST(UpdateEngine, EndsSilentlyWithoutAControlFile)
{
    struct Row
    {
        const char* name;
        std::string response;
    };
    const Row rows[] = {
        {"missing", Http("404 Not Found", "<html>no such page</html>")},
        {"server error", Http("500 Internal Server Error", "")},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n"},
        {"empty body", Http("200 OK", "")},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n[update]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RawTcpServer server(RawTcpServer::Answer(row.response));
        ScriptedDialogs dialogs;
        ProbeEngine engine(server.Url("/sys/Daubmate.INF"), dialogs, [] { return true; });
        EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange);
        // Zero reads means none of these answers reached ProcessControlFile.
        EXPECT_EQ(engine.reads, 0);
        EXPECT_TRUE(dialogs.Seen().empty());
    }
    // Nothing listening at all.
    ScriptedDialogs dialogs;
    // A port that nothing listens on, so the connection itself fails.
    ProbeEngine engine("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/sys/Daubmate.INF", dialogs,
                       [] { return true; });
    EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange);
    EXPECT_EQ(engine.reads, 0);
}

TEST(UpdateEngine, TheWindowGoesOnAfterEveryBlock)
{
    // 10000 bytes, enough for several blocks and so several reports.
    const std::string body(10000, ';');
    RawTcpServer server(RawTcpServer::Answer(Http("200 OK", body)));
    ScriptedDialogs dialogs;
    UpdateSettings settings;
    std::vector<std::string> seen;
    settings.processEvents = [&] { seen.push_back("events"); };
    // The plain engine is used here, with settings that carry the processEvents hook.
    UpdateEngine engine(server.Url("/sys/Daubmate.INF"), dialogs, settings, [] { return true; });
    engine.OnFileProgress = [&](const std::string&, int64_t position, int64_t) {
        seen.push_back(std::to_string(position));
    };
    EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange); // no signature
    // At least three report-and-events pairs; the final report, 10000, is second to last, with its
    // events after it.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[seen.size() - 2], "10000");
    // Even places hold positions and odd places hold "events", so the hook runs after every
    // report.
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i] == "events", i % 2 == 1) << "each block's report is followed by the waiting events";
}

TEST(UpdateEngine, GivesUpOnAControlFileThatTricklesPastItsDeadline)
{
    // A byte every 50 ms, well inside the idle deadline: only the whole answer's deadline ends it.
    RawTcpServer server([](const std::string& received, const RawTcpServer::Connection& c) {
        // Nothing is sent until the blank line ending the request headers has arrived.
        if (received.find("\r\n\r\n") == std::string::npos)
            return false;
        // ControlFile is 63 bytes, so the body is 363 bytes; at 50 ms each, that is about 18
        // seconds, far past the 500 ms limit.
        const std::string body = ControlFile + std::string(300, ';');
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
        // The loop stops at the first failed send, once the client has hung up.
        for (size_t i = 0; i < body.size() && c.Send(body.substr(i, 1)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    });
    ScriptedDialogs dialogs;
    UpdateSettings settings = DefaultUpdateSettings();
    // 500 ms for the whole answer.
    settings.deadline = {std::chrono::milliseconds(500), 1024 * 1024};
    ProbeEngine engine(server.Url("/sys/Daubmate.INF"), dialogs, settings, [] { return true; });
    EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange);
    EXPECT_EQ(engine.reads, 0) << "nothing of it is acted on";
}

TEST(UpdateEngine, WithoutAConnectionNothingIsAsked)
{
    RawTcpServer server(RawTcpServer::Answer(Http("200 OK", ControlFile)));
    ScriptedDialogs dialogs;
    // With the connection check false, not even a request reaches the server.
    ProbeEngine engine(server.Url("/sys/Daubmate.INF"), dialogs, [] { return false; });
    EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange);
    EXPECT_EQ(engine.reads, 0);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(dialogs.Seen().empty());
}

TEST(UpdateDownload, ReportsEveryBlockAndReplacesTheTargetOnlyWhenComplete)
{
    TempDir dir;
    const std::string body(10000, 'x');
    RawTcpServer server(RawTcpServer::Answer(Http("200 OK", body)));
    {
        // An existing file under the target name, to see it replaced.
        std::ofstream old(dir.File("daubmate.exe_"));
        old << "old";
    }
    std::vector<std::pair<int64_t, int64_t>> reports;
    const auto target = DownloadUpdateFile(
        server.Url("/files/daubmate.exe_"), dir.Path(),
        [&](const std::string& name, int64_t position, int64_t size) {
            // Progress names the target's full path in dir; both sides go through ComparablePath
            // before comparing.
            EXPECT_EQ(ComparablePath(name), ComparablePath(dir.File("daubmate.exe_")));
            reports.emplace_back(position, size);
        },
        {}, MaxUpdateFileBytes);
    ASSERT_TRUE(target);
    EXPECT_EQ(ReadAll(*target), body);
    ASSERT_FALSE(reports.empty());
    // The last report is (10000, 10000), and every report carries the full size from
    // Content-Length.
    EXPECT_EQ(reports.back(), std::make_pair(int64_t{10000}, int64_t{10000}));
    for (const auto& [position, size] : reports)
        EXPECT_EQ(size, 10000);

    // A broken transfer keeps the file that was there and leaves no temporary file behind.
    RawTcpServer broken(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nabc"));
    // Three bytes of an announced 500 make this transfer fail.
    EXPECT_FALSE(DownloadUpdateFile(broken.Url("/files/daubmate.exe_"), dir.Path(), {}, {}, MaxUpdateFileBytes));
    EXPECT_EQ(ReadAll(dir.File("daubmate.exe_")), body);
    // Exactly one entry is left: the earlier complete file, with no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(UpdateDownload, LocalNames)
{
    // The local name is the last segment after "/" or "\"; a trailing slash or ".." gives an empty
    // name.
    EXPECT_EQ(UpdateLocalName("http://h/sys/Daubmate.INF"), "Daubmate.INF");
    EXPECT_EQ(UpdateLocalName("http://h/files\\upd.ex_"), "upd.ex_");
    EXPECT_EQ(UpdateLocalName("http://h/files/"), "");
    EXPECT_EQ(UpdateLocalName("http://h/files/.."), "");
}
} // namespace
