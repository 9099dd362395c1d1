// Chat tokens as an attacker meets them: keys that are short or open to others, tokens that
// outlive a password change, tokens handed out in clear, and the chat server's PAM files.
#include "server/ChatToken.h"
#include "support/ServerProcess.h"
#include "support/StopProcess.h"
#include "support/TempDir.h"

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Current Unix time in seconds, used to set token expiries.
int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The mode is set after the write, so a mode without owner_write still ends up with the key in the
// file; the file's path is returned.
std::string WriteKey(const TempDir& dir, const std::string& name, const std::string& key, fs::perms perms)
{
    const std::string file = dir.File(name);
    std::ofstream(file) << key << "\n";
    fs::permissions(file, perms);
    return file;
}

// What the chat server's PAM runs for a registration: the exit code of the check.
int ChatAuth(const std::vector<std::string>& args, const std::string& userId, const std::string& token)
{
    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The account id goes in PAM_USER and the token on standard input, as the chat server's PAM
    // hands them over.
    environment.insert("PAM_USER", QString::fromStdString(userId));
    check.setProcessEnvironment(environment);
    QStringList arguments = {"chat-auth"};
    for (const std::string& arg : args)
        arguments << QString::fromStdString(arg);
    check.start(QString::fromStdString(DaubmateServerProgram()), arguments);
    check.write(QByteArray::fromStdString(token + "\n"));
    // Closing the input marks the end of the token, so a check that reads to the end of input does
    // not wait until the timeout.
    check.closeWriteChannel();
    // A timeout or a crash gives -1, which matches neither 0 (accepted) nor 1 (refused).
    if (!check.waitForFinished(30000) || check.exitStatus() != QProcess::NormalExit)
        return -1;
    return check.exitCode();
}

std::string Fetch(const ServerProcess& server, const std::string& target)
{
    httplib::Client client("127.0.0.1", server.Port());
    const auto answer = client.Get(target.c_str());
    // A failed request gives an empty body; ChatTokenOf then finds no token and the callers'
    // checks fail.
    return answer ? answer->body : std::string();
}

std::string ChatTokenOf(const std::string& loginAnswer)
{
    // The token is the quoted value after IRCPassword=" (13 characters); an answer without that
    // field gives an empty token.
    const size_t start = loginAnswer.find("IRCPassword=\"");
    if (start == std::string::npos)
        return {};
    const size_t from = start + 13;
    // Without a closing quote, find returns npos, and substr then takes the rest of the answer.
    return loginAnswer.substr(from, loginAnswer.find('"', from) - from);
}

TEST(ChatTokenDefence, KeysThatAreShortOrOpenToOthersAreRefused)
{
    TempDir dir;
    // 32 characters; the 15-character case below is refused, so the minimum key length lies
    // between those two.
    const std::string good = "0123456789abcdef0123456789abcdef";
    using P = fs::perms;
    const struct Case
    {
        const char* name;
        std::string key;
        P perms;
        bool usable;
    } cases[] = {
        {"owner only", good, P::owner_read | P::owner_write, true},
        {"the chat server's group may read", good, P::owner_read | P::owner_write | P::group_read, true},
        {"others may read", good, P::owner_read | P::owner_write | P::others_read, false},
        {"the group may change it", good, P::owner_read | P::owner_write | P::group_read | P::group_write, false},
        {"short", "fifteen-chars15", P::owner_read | P::owner_write, false},
    };
    // A key that is usable makes the server start and the standalone check accept a fresh token;
    // one that is not does neither. Both read the same key file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteKey(dir, "key", c.key, c.perms);
        ServerProcess server(DaubmateServerProgram(), {"--chat-token-key-file", file});
        EXPECT_EQ(server.Started(), c.usable) << server.Error();
        // Each token is made with the case's own key for account 7 and is good for an hour, so
        // only the key file's length and mode decide the outcome.
        EXPECT_EQ(ChatAuth({"--chat-token-key-file", file}, "7", MakeChatToken(c.key, 7, Now() + 3600)) == 0, c.usable);
        fs::remove(file);
    }
}

TEST(ChatTokenDefence, ANewPasswordEndsTheTokensHandedOutBeforeIt)
{
    TempDir dir;
    // Owner read alone is enough, because the key is only ever read.
    const std::string key = WriteKey(dir, "key", "a-chat-token-key-of-some-length", fs::perms::owner_read);
    ServerProcess server(DaubmateServerProgram(), {"--chat-token-key-file", key});
    ASSERT_TRUE(server.Started()) << server.Error();
    const auto logIn = [&](const std::string& password) {
        return ChatTokenOf(Fetch(server, "/sys/dmt_login.jsp?un=demo&pw=" + password + "&v=1.0.0.1&mac=noMAC"));
    };
    const std::string before = logIn("demo123");
    ASSERT_FALSE(before.empty());
    // With --db the check also consults the accounts, and only that lets a password change end the
    // tokens issued earlier.
    const std::vector<std::string> withAccounts = {"--chat-token-key-file", key, "--db", server.DatabasePath()};
    EXPECT_EQ(ChatAuth(withAccounts, "1", before), 0);
    // A token is bound to one account; offered for account 2 it is refused with exit code 1.
    EXPECT_EQ(ChatAuth(withAccounts, "2", before), 1) << "another account";

    // Changes account 1's password from demo123 to another-secret: p1 names the account, p2 the
    // new password and p3 the old one.
    ASSERT_EQ(Fetch(server, "/sys/dmt_client.jsp?ac=P&p1=1&p2=another-secret&p3=demo123"), "status=\"ok\"");
    EXPECT_EQ(ChatAuth(withAccounts, "1", before), 1) << "handed out before the change";
    EXPECT_EQ(ChatAuth({"--chat-token-key-file", key}, "1", before), 0) << "the key alone cannot tell";
    const std::string after = logIn("another-secret");
    EXPECT_EQ(ChatAuth(withAccounts, "1", after), 0);
}

TEST(ChatTokenDefence, ADisabledAccountsTokensFailTheNextCheckForGood)
{
    TempDir dir;
    const std::string key = WriteKey(dir, "key", "a-chat-token-key-of-some-length", fs::perms::owner_read);
    ServerProcess server(DaubmateServerProgram(), {"--chat-token-key-file", key});
    ASSERT_TRUE(server.Started()) << server.Error();
    const std::string token = ChatTokenOf(Fetch(server, "/sys/dmt_login.jsp?un=demo&pw=demo123&v=1.0.0.1&mac=noMAC"));
    const std::vector<std::string> withAccounts = {"--chat-token-key-file", key, "--db", server.DatabasePath()};
    ASSERT_EQ(ChatAuth(withAccounts, "1", token), 0);

    ASSERT_EQ(server.RunAdmin({"player-disable", "--id", "1"}).exitCode, 0);
    // The disable takes effect on the very next check, with no new log-in needed.
    EXPECT_EQ(ChatAuth(withAccounts, "1", token), 1) << "the next check after the disable";
    ASSERT_EQ(server.RunAdmin({"player-enable", "--id", "1"}).exitCode, 0);
    EXPECT_EQ(ChatAuth(withAccounts, "1", token), 1) << "a token from before the disable stays refused";
    // Only a log-in after re-enabling yields a token that passes again.
    const std::string fresh = ChatTokenOf(Fetch(server, "/sys/dmt_login.jsp?un=demo&pw=demo123&v=1.0.0.1&mac=noMAC"));
    EXPECT_EQ(ChatAuth(withAccounts, "1", fresh), 0);

    // The console's census has an account of its own that no database holds.
    EXPECT_EQ(ChatAuth(withAccounts, std::to_string(ChatCensusAccount),
                       MakeChatToken("a-chat-token-key-of-some-length", ChatCensusAccount, Now() + 3600)),
              0);
}

TEST(ChatTokenDefence, PlainLogInsOffThisMachineAreWarnedAbout)
{
    TempDir dir;
    const std::string key = WriteKey(dir, "key", "a-chat-token-key-of-some-length", fs::perms::owner_read);
    // Each case starts a server, stops it and searches its output either for the given warning or
    // for no "warning" at all. With no port given, the chat server's warning names port 6667.
    const struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* warning; // empty: none
    } cases[] = {
        {"all on loopback", {"--chat-token-key-file", key}, ""},
        {"plain HTTP on every address", {"--host", "0.0.0.0"}, "warning: serving plain HTTP on 0.0.0.0"},
        {"tokens for a chat server elsewhere",
         {"--chat-token-key-file", key, "--chat-host", "chat.example.org"},
         "warning: the chat server chat.example.org:6667 is handed out without TLS"},
        {"that chat server over TLS",
         {"--chat-token-key-file", key, "--chat-host", "chat.example.org", "--chat-tls"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(DaubmateServerProgram(), c.args);
        ASSERT_TRUE(server.Started()) << server.Error();
        // Output is collected after the stop, so it includes everything printed during startup.
        const std::string output = server.StopAndCollectOutput();
        if (*c.warning)
            EXPECT_NE(output.find(c.warning), std::string::npos) << output;
        else
            EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    }
}

// Another user's chat server keeps its PAM file when this one starts: kill -0 on its process
// answers "not permitted", which is no sign that it has ended. The script runs in a user
// namespace of its own, where root may change /etc/pam.d but not signal other users' processes.
TEST(ChatTokenDefence, StartingAChatServerKeepsThePamFilesOfOthersThatRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write /etc/pam.d";
    // The script must run in a user namespace mapped to root; without one the case cannot be set
    // up, so it is skipped.
    QProcess probe;
    probe.start("unshare", {"--user", "--map-root-user", "true"});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        GTEST_SKIP() << "no user namespaces here";
    QProcess other;
    // The sleeper runs as uid 65534 and stands for another user's chat server: it is alive, but
    // root inside the namespace may not signal it.
    other.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "60"});
    ASSERT_TRUE(other.waitForStarted());
    QProcess ended;
    // The shell prints its own pid and exits, which gives the pid of a process that has ended for
    // the stale file's name.
    ended.start("sh", {"-c", "echo $$"});
    ASSERT_TRUE(ended.waitForFinished());
    const std::string endedPid = ended.readAllStandardOutput().trimmed().toStdString();
    // The file names carry the pid of the chat server each file belongs to.
    const std::string live = "/etc/pam.d/daubmate-chat-" + std::to_string(other.processId());
    const std::string stale = "/etc/pam.d/daubmate-chat-" + endedPid;
    std::ofstream(live) << "# another user's chat server\n";
    std::ofstream(stale) << "# a chat server that was killed\n";

    TempDir dir;
    const std::string key = WriteKey(dir, "key", "a-chat-token-key-of-some-length", fs::perms::owner_read);
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The setup is all this test is about: no chat server is run.
    environment.insert("NGIRCD", "/bin/true");
    script.setProcessEnvironment(environment);
    script.start("unshare", {"--user", "--map-root-user", "bash", DAUBMATE_SOURCE_DIR "/scripts/start-ngircd.sh",
                             "--chat-auth", QString::fromStdString(DaubmateServerProgram()),
                             QString::fromStdString(key), QString::fromStdString(dir.File("conf")), "6667"});
    // The script's exit status is not checked; only the files it leaves behind matter.
    script.waitForFinished(30000);
    // Both results are read before the cleanup, so the files are removed and the sleeper stopped
    // even when an expectation fails.
    const bool liveKept = fs::exists(live);
    const bool staleRemoved = !fs::exists(stale);
    fs::remove(live);
    fs::remove(stale);
    StopProcess(other);
    EXPECT_TRUE(liveKept) << script.readAllStandardError().toStdString();
    EXPECT_TRUE(staleRemoved);
}

} // namespace
