// A signed update published on the real service: checked, downloaded, verified and handed to
// the real updater program, which replaces the client file and starts the client again.
#include "platform/Files.h"
#include "platform/Processes.h"
#include "platform/ScriptedDialogs.h"
#include "support/BuiltProgram.h"
#include "support/FileBytes.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "update/ControlFileSignature.h"
#include "update/IniFile.h"
#include "update/InstallKind.h"
#include "update/SzddWriter.h"
#include "update/UpdateEngine.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateTestKeys.h"

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Returns a SHA-256 digest as lowercase hex, the form of the sha256= values in control files. The
// buffer holds two characters per byte plus the terminating zero that sodium_bin2hex writes.
std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

#ifdef _WIN32
// The client started again: a Windows program that leaves a mark.
#define RESTART_PROGRAM "C:\\windows\\system32\\cmd.exe"
// The restart command creates an empty file at the mark path: cmd copies nul to it on Windows, and
// touch does so elsewhere. The arguments end in a space so the mark follows as its own word.
#define RESTART_ARGUMENTS " /c copy nul "
#else
#define RESTART_PROGRAM "/usr/bin/touch"
#define RESTART_ARGUMENTS " "
#endif
// The updater program under the parts folder, with the platform's executable name.
const std::string Updater = DAUBMATE_PARTS_DIR "/" + ExecutableFileName("daubmate-updater");

// The restart command the updater is given, for the client started again with its mark.
std::string RestartArgument(const std::string& mark)
{
    // Builds the quoted program, then the arguments, then the mark with native separators. This is
    // the exact second argument the engine must give the updater once {APP}\restarted in
    // RestartingApp is expanded.
    return "\"" RESTART_PROGRAM "\"" RESTART_ARGUMENTS + Utf8FromPath(PathFromUtf8(mark).make_preferred());
}

// The process id of a process that has certainly ended.
long EndedProcessId()
{
    // Runs a short program to completion, so the updater, told to wait for this id, has nothing
    // left to wait for.
    QProcess p;
#ifdef _WIN32
    p.start(RESTART_PROGRAM, {"/c", "exit"});
#else
    p.start("/bin/true", {});
#endif
    p.waitForFinished();
    // QProcess reports id 0 once no process is running, in which case 999999 is returned instead.
    return static_cast<long>(p.processId() ? p.processId() : 999999);
}

// The two contents differ, so reading the client file shows which version is in place.
const std::string OldClient = "old client program";
const std::string NewClient = "new client program, version 2";

// Each test gets fresh keys and a data folder served by a server process, holding the compressed
// new client and a help text. It also gets an application folder holding the old client.
// Settings() routes every side effect of the engine into member fields the tests read back.
class UpdateInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const KeyPair keys = MakeKeyPair();
        m_publicKey = keys.publicHex;
        m_secretKey = keys.secretHex;

        fs::create_directories(m_data.File("update"));
        fs::create_directories(m_app.File("app"));
        WriteFile(AppFile("daubmate"), OldClient);
        // The character w completes the name, so daubmate_ne_ expands to daubmate_new beside the
        // running client.
        m_packed = MakeSzdd(NewClient, 'w');
        WriteFile(m_data.File("update/daubmate_ne_"), m_packed);
        WriteFile(m_data.File("update/help.txt"), HelpText);
        m_server = std::make_unique<ServerProcess>(DaubmateServerProgram(),
                                                   std::vector<std::string>{"--data-dir", m_data.Path()});
        // A failed ASSERT in SetUp ends the test before its body runs, so no test talks to a
        // server that did not start.
        ASSERT_TRUE(m_server->Started()) << m_server->Error();
    }

    std::string AppFile(const std::string& name) const { return m_app.File("app/" + name); }

    static constexpr const char* NewerUpdate = "localversion={APP}\\daubmate\r\nnewversion=2.0.0.0\r\n";
    // appupdate=1 asks for a restart, and appname is the restart command that leaves the mark at
    // {APP}\restarted. appcomps names daubmate_new as the component the updater installs.
    static constexpr const char* RestartingApp = "appupdate=1\r\nappname=" RESTART_PROGRAM RESTART_ARGUMENTS
                                                 "{APP}\\restarted\r\nappcomps={APP}\\daubmate_new\r\n";

    // A control file publishing the compressed new client, with the given sections' lines;
    // secondFile: the lines of a [file2] section, none when empty.
    std::string Control(const std::string& update, const std::string& application, const std::string& action = {},
                        const std::string& targetDir = "{APP}", const std::string& sha = {},
                        const std::string& secondFile = {}) const
    {
        // file1 fetches the compressed client with compressed=1. Unless a checksum is given, it
        // carries the SHA-256 of the packed bytes, so the hash covers the download, not the
        // expanded file. The count line follows whether a file2 is added.
        return "[update]\r\n" + update + "[application]\r\n" + application + "[action]\r\n" + action +
               "[files]\r\ncount=" + (secondFile.empty() ? "1" : "2") +
               "\r\n"
               "[file1]\r\nurl=" +
               m_server->BaseUrl() + "update/daubmate_ne_\r\ntargetdir=" + targetDir +
               "\r\nlocalversion={APP}\\daubmate\r\nnewversion=2.0.0.0\r\ncompressed=1\r\nsha256=" +
               (sha.empty() ? Sha256Hex(m_packed) : sha) + "\r\n" + (secondFile.empty() ? "" : "[file2]\r\n") +
               secondFile;
    }

    // A [file2] that is published (help.txt, plain) or announced but missing on the server.
    std::string HelpFile(bool published) const
    {
        // The checksum is always that of HelpText, so the unpublished variant fails on the
        // download itself rather than on the checksum.
        return "url=" + m_server->BaseUrl() + (published ? "update/help.txt" : "update/gone.txt") +
               "\r\ntargetdir={APP}\r\nsha256=" + Sha256Hex(HelpText) + "\r\n";
    }
    static constexpr const char* HelpText = "new help text";

    std::string ControlFile(const std::string& targetDir = "{APP}", const std::string& sha = {}) const
    {
        return Control(NewerUpdate, RestartingApp, {}, targetDir, sha);
    }

    // The server serves the data folder, so this is the file the engine fetches at BaseUrl() +
    // Daubmate.INF.
    void Publish(const std::string& text) { WriteFile(m_data.File("update/Daubmate.INF"), text); }

    UpdateSettings Settings(const std::string& key)
    {
        UpdateSettings s;
        s.publicKeyHex = key;
        s.folders.app = m_app.File("app");
        s.folders.temp = m_app.File("tmp");
        s.updaterProgram = Updater;
        // A fixed client id, which the tests expect back as the updater's first argument.
        s.processId = 4242;
        // An empty m_localVersion parses to no version, which stands for a local file without one.
        s.readFileVersion = [this](const std::string&) { return ParseUpdateVersion(m_localVersion); };
        // Programs other than the updater are recorded in m_commands by program alone, so a
        // runbefore line shows only its first word. The updater's program and arguments go to
        // m_started and m_args, matched by file name only.
        s.startProgram = [this](const std::string& program, const std::vector<std::string>& args) {
            // Where running programs cannot be replaced, the updater runs from a copy of its own.
            if (PathFromUtf8(program).filename() != PathFromUtf8(Updater).filename()) {
                m_commands.push_back(program);
                return true;
            }
            m_started = program;
            m_args = args;
            return true;
        };
        // Records the caption, the text and the button captions: accept and decline for a licence,
        // cancel for other texts. Every prompt gets the same answer, m_textAnswer.
        s.showText = [this](const UpdateTextPrompt& prompt) {
            m_commands.push_back(
                "show " + prompt.caption + ": " + prompt.text + " [" + prompt.okCaption + "|" +
                (prompt.licence ? prompt.acceptCaption + "|" + prompt.notAcceptCaption : prompt.cancelCaption) + "]");
            return m_textAnswer;
        };
        s.openUrl = [this](const std::string& url) {
            m_commands.push_back("open " + url);
            return true;
        };
        s.showHtmlDialog = [this](const std::string& url) { m_commands.push_back("html dialog " + url); };
        // With this fixed time, a stamp that expires at 1799999999 is one second past.
        s.now = [] { return int64_t{1800000000}; }; // January 2027
        // The highest serial acted on lives in m_highestSerial, so a test can preset it and read
        // back what the engine stored.
        s.readHighestSerial = [this] { return m_highestSerial; };
        s.storeHighestSerial = [this](int64_t serial) { m_highestSerial = serial; };
        return s;
    }

    std::string m_publicKey;
    std::string m_secretKey;
    std::string m_packed;
    TempDir m_data;
    TempDir m_app;
    std::unique_ptr<ServerProcess> m_server;
    std::string m_started;
    std::vector<std::string> m_args;
    std::vector<std::string> m_commands; // other programs started and addresses opened
    std::string m_localVersion = "1.9.9.9";
    bool m_textAnswer = true;
    int64_t m_highestSerial = 0;
};

// text signed as it is, without the release section the signer adds.
std::string SignedWithoutRelease(const std::string& text, const std::string& secretHex)
{
    // Signs the text exactly as given, with no [release] section added, and the engine is expected
    // to act on nothing for such a file. The secret key is read from hex, and the detached Ed25519
    // signature is written back as hex.
    unsigned char key[crypto_sign_SECRETKEYBYTES];
    sodium_hex2bin(key, sizeof key, secretHex.data(), secretHex.size(), nullptr, nullptr, nullptr);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), key);
    char hex[sizeof signature * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, signature, sizeof signature);
    return text + "[signature]\r\ned25519=" + hex + "\r\n";
}
} // namespace

// Runs a whole update against the server, then the updater program. The two queued answers accept
// the download question and then the shutdown question.
TEST_F(UpdateInstall, SignedUpdateEndsInRestartAndTheUpdaterReplacesTheClient)
{
    Publish(SignControlFile(ControlFile(), m_secretKey, FreshStamp()));
    ScriptedDialogs dialogs;
    dialogs.QueueAnswer(true);
    dialogs.QueueAnswer(true);
    UpdateEngine engine(m_server->BaseUrl() + "Daubmate.INF", dialogs, Settings(m_publicKey), [] { return true; });
    int64_t lastPosition = 0;
    // The last reported position equals the packed size, so progress counts the compressed bytes
    // fetched.
    engine.OnFileProgress = [&](const std::string&, int64_t position, int64_t) { lastPosition = position; };

    ASSERT_EQ(engine.RunUpdate(), UpdateOutcome::Restarting);
    EXPECT_EQ(m_highestSerial, 1) << "the serial acted on is kept";
    EXPECT_EQ(lastPosition, static_cast<int64_t>(m_packed.size()));
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Download update files ?",
                                                         "Shutdown application to update executable files ?"}));
    EXPECT_EQ(ReadFile(AppFile("daubmate_new")), NewClient);
    EXPECT_EQ(ReadFile(AppFile("daubmate")), OldClient) << "the running client stays until the updater runs";
    // Where running program files are locked, the updater is expected to run from a copy in the
    // temporary folder. Elsewhere it runs in place.
    if (RunningProgramFilesAreLocked())
        EXPECT_TRUE(m_started.starts_with(m_app.File("tmp/daubmate-updater-"))) << m_started;
    else
        EXPECT_EQ(m_started, Updater);
    // The arguments are the client's process id, the restart command, and the canonical path of
    // each component to install.
    ASSERT_EQ(m_args.size(), 3u);
    EXPECT_EQ(m_args[0], "4242");
    EXPECT_EQ(m_args[1], RestartArgument(AppFile("restarted")));
    EXPECT_EQ(m_args[2], fs::weakly_canonical(AppFile("daubmate_new")).string());

    // The real updater, waiting for a client that has ended.
    QProcess updater;
    // The recorded id is swapped for that of an ended process so the updater does not wait. The
    // other arguments pass unchanged.
    QStringList args{QString::number(EndedProcessId())};
    for (size_t i = 1; i < m_args.size(); ++i)
        args << QString::fromStdString(m_args[i]);
    updater.start(QString::fromStdString(m_started), args);
    ASSERT_TRUE(updater.waitForFinished(20000));
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_EQ(ReadFile(AppFile("daubmate")), NewClient);
    EXPECT_FALSE(fs::exists(AppFile("daubmate_new")));
    EXPECT_FALSE(fs::exists(AppFile("daubmate.bak")));
    // The restarted program runs on its own, so the mark is polled up to 200 times at 25 ms, five
    // seconds in all.
    for (int i = 0; i < 200 && !fs::exists(AppFile("restarted")); ++i)
        QThread::msleep(25);
    EXPECT_TRUE(fs::exists(AppFile("restarted"))) << "the client was started again";
}

// Each row publishes a file that must be refused, or that passes until a later check fails. Every
// row then confirms the client and folders are untouched. FreshStamp(5) carries serial 5, and the
// stored serial is preset to 4 unless a row says otherwise, so a good file counts as newer.
TEST_F(UpdateInstall, NothingUnverifiedIsInstalled)
{
    const std::string good = SignControlFile(ControlFile(), m_secretKey, FreshStamp(5));
    std::string tampered = good;
    tampered.replace(tampered.find("2.0.0.0"), 7, "3.0.0.0");
    // Signed, but longer than any control file: it is not even read.
    const std::string padded =
        SignControlFile(ControlFile() + std::string(20000, ';') + "\r\n", m_secretKey, FreshStamp(5));
    struct Row
    {
        const char* name;
        std::string published; // empty: no control file at all
        std::string key;
        UpdateOutcome expected;
        size_t questions;
        int64_t highestSerial = 4; // acted on before
    } rows[] = {
        {"no control file", "", m_publicKey, UpdateOutcome::NoChange, 0},
        {"unsigned", ControlFile(), m_publicKey, UpdateOutcome::NoChange, 0},
        {"changed after signing", tampered, m_publicKey, UpdateOutcome::NoChange, 0},
        {"no key built in", good, "", UpdateOutcome::NoChange, 0},
        {"larger than a control file", padded, m_publicKey, UpdateOutcome::NoChange, 0},
        {"signed without serial and expiry", SignedWithoutRelease(ControlFile(), m_secretKey), m_publicKey,
         UpdateOutcome::NoChange, 0},
        {"expired", SignControlFile(ControlFile(), m_secretKey, {9, 1799999999}), m_publicKey, UpdateOutcome::NoChange,
         0},
        {"older than one acted on", good, m_publicKey, UpdateOutcome::NoChange, 0, 6},
        {"checksum mismatch", SignControlFile(ControlFile("{APP}", std::string(64, 'a')), m_secretKey, FreshStamp(5)),
         m_publicKey, UpdateOutcome::NoChange, 1},
        {"checksum missing", SignControlFile(ControlFile("{APP}", "none"), m_secretKey, FreshStamp(5)), m_publicKey,
         UpdateOutcome::NoChange, 1},
        {"target outside the folders",
         SignControlFile(ControlFile("{APP}\\..\\..\\escaped"), m_secretKey, FreshStamp(5)), m_publicKey,
         UpdateOutcome::NoChange, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(m_data.File("update/Daubmate.INF"));
        if (!row.published.empty())
            Publish(row.published);
        ScriptedDialogs dialogs;
        dialogs.QueueAnswer(true);
        dialogs.QueueAnswer(true);
        m_highestSerial = row.highestSerial;
        UpdateEngine engine(m_server->BaseUrl() + "Daubmate.INF", dialogs, Settings(row.key), [] { return true; });
        EXPECT_EQ(engine.RunUpdate(), row.expected);
        EXPECT_EQ(dialogs.Seen().size(), row.questions);
        // A file that passes every check up to the download question has its serial 5 stored, even
        // when the download then fails. A refused file leaves the preset value.
        EXPECT_EQ(m_highestSerial, row.questions > 0 ? 5 : row.highestSerial) << "only a file acted on counts";
        EXPECT_TRUE(m_started.empty());
        EXPECT_EQ(ReadFile(AppFile("daubmate")), OldClient);
        EXPECT_FALSE(fs::exists(AppFile("daubmate_new")));
        // Nothing left anywhere in the application's tree but the old client.
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(m_app.Path()), {}), 2);
    }
}

// Publishes one control file per row and answers the queued questions. It then compares the
// questions asked, the programs and addresses recorded, the outcome, and whether daubmate_new was
// written.
TEST_F(UpdateInstall, DecidesAsksAndActsAsTheControlFileSays)
{
    using D = std::vector<std::string>;
    const std::string download = "Download update files ?";
    const std::string shutdown = "Shutdown application to update executable files ?";
    struct Row
    {
        const char* name;
        std::string control;
        std::string localVersion;
        std::vector<bool> answers;
        UpdateOutcome expected;
        D dialogs;
        D commands;
        bool installed;
    } rows[] = {
        {"newer", ControlFile(), "1.9.9.9", {true, true}, UpdateOutcome::Restarting, D{download, shutdown}, D{}, true},
        {"same version", ControlFile(), "2.0.0.0", {}, UpdateOutcome::NoChange, D{}, D{}, false},
        {"local file without version", ControlFile(), "", {}, UpdateOutcome::NoChange, D{}, D{}, false},
        {"no local file named",
         Control("newversion=2.0.0.0\r\n", RestartingApp),
         "1.0.0.0",
         {},
         UpdateOutcome::NoChange,
         D{},
         D{},
         false},
        {"2.0 is no version",
         Control("localversion={APP}\\daubmate\r\nnewversion=2.0\r\n", RestartingApp),
         "1.0.0.0",
         {},
         UpdateOutcome::NoChange,
         D{},
         D{},
         false},
        {"unconditional",
         Control("unconditional=yes\r\n", RestartingApp),
         "1.9.9.9",
         {true, true},
         UpdateOutcome::Restarting,
         D{download, shutdown},
         D{},
         true},
        {"query refused after the actions",
         Control(NewerUpdate, RestartingApp,
                 "msg=New\\nversion\r\nquery=Install?\r\nrunbefore=/bin/prepare {APP}\r\nshowURL=http://x/{tmp}\r\n"
                 "htmldlg=http://x/{APP}/notes.html\r\n"),
         "1.9.9.9",
         {false},
         UpdateOutcome::NoChange,
         D{"New\rversion", "Install?"},
         D{"html dialog http://x/" + m_app.File("app") + "/notes.html", "/bin/prepare",
           "open http://x/" + m_app.File("tmp")},
         false},
        {"download declined",
         Control(NewerUpdate, RestartingApp, "runafter=/bin/after\r\n"),
         "1.9.9.9",
         {false},
         UpdateOutcome::NoChange,
         D{download},
         D{"/bin/after"},
         false},
        {"every download failed",
         Control(NewerUpdate, RestartingApp, "runafter=/bin/after\r\n", "{APP}", std::string(64, 'a')),
         "1.9.9.9",
         {true},
         UpdateOutcome::NoChange,
         D{download},
         D{"/bin/after"},
         false},
        {"nothing selected runs nothing after",
         Control(NewerUpdate, RestartingApp, "runafter=/bin/after\r\n"),
         "2.0.0.0",
         {},
         UpdateOutcome::NoChange,
         D{},
         D{},
         false},
        {"no restart wanted",
         Control(NewerUpdate, "appname=/bin/x\r\nappcomps={APP}\\daubmate_new\r\n", "runafter=/bin/after\r\n"),
         "1.9.9.9",
         {true},
         UpdateOutcome::FilesDownloaded,
         D{download},
         D{"/bin/after"},
         true},
        {"restart declined",
         ControlFile(),
         "1.9.9.9",
         {true, false},
         UpdateOutcome::FilesDownloaded,
         D{download, shutdown},
         D{},
         true},
        {"silent restart",
         Control(NewerUpdate, std::string(RestartingApp) + "silentrestart=1\r\n"),
         "1.9.9.9",
         {true},
         UpdateOutcome::Restarting,
         D{download},
         D{},
         true},
        {"a component not fetched in this run is left out",
         Control(NewerUpdate, "appupdate=1\r\nappname=/bin/x\r\nappcomps={APP}\\daubmate_new /etc/passwd\r\n"),
         "1.9.9.9",
         {true, true},
         UpdateOutcome::Restarting,
         D{download, shutdown},
         D{},
         true},
        {"restart wanted but the file is no component",
         Control(NewerUpdate, "appupdate=1\r\nappname=/bin/x\r\nappcomps={APP}\\other_new\r\n"),
         "1.9.9.9",
         {true},
         UpdateOutcome::FilesDownloaded,
         D{download},
         D{},
         true},
        {"one of several files fails: no restart",
         Control(NewerUpdate, RestartingApp, "runafter=/bin/after\r\n", "{APP}", {}, HelpFile(false)),
         "1.9.9.9",
         {true},
         UpdateOutcome::FilesDownloaded,
         D{download},
         D{"/bin/after"},
         true},
        {"several files",
         Control(NewerUpdate, RestartingApp, {}, "{APP}", {}, HelpFile(true)),
         "1.9.9.9",
         {true, true},
         UpdateOutcome::Restarting,
         D{download, shutdown},
         D{},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with no daubmate_new and empty records, which the checks below read.
        fs::remove(AppFile("daubmate_new"));
        m_started.clear();
        m_commands.clear();
        m_localVersion = row.localVersion;
        Publish(SignControlFile(row.control, m_secretKey, FreshStamp()));
        ScriptedDialogs dialogs;
        for (bool answer : row.answers)
            dialogs.QueueAnswer(answer);
        UpdateEngine engine(m_server->BaseUrl() + "Daubmate.INF", dialogs, Settings(m_publicKey), [] { return true; });
        // When the query is answered no, msg and query are asked with \n turned into a CR. The
        // commands for that row are the html dialog, runbefore's program and the showURL address,
        // with {APP} and {tmp} expanded. runafter runs after a declined or failed download, but
        // not when no file is selected. An appcomps name not fetched in this run never reaches the
        // updater.
        EXPECT_EQ(engine.RunUpdate(), row.expected);
        EXPECT_EQ(dialogs.Texts(), row.dialogs);
        // Folders in the commands come in the system's own form.
        const auto slashed = [](std::vector<std::string> texts) {
            for (std::string& text : texts)
                std::replace(text.begin(), text.end(), '\\', '/');
            return texts;
        };
        EXPECT_EQ(slashed(m_commands), slashed(row.commands));
        EXPECT_EQ(fs::exists(AppFile("daubmate_new")), row.installed);
        // The updater is started exactly when the outcome is Restarting.
        EXPECT_EQ(m_started.empty(), row.expected != UpdateOutcome::Restarting);
        // The updater is given the client's own file only, as this run verified it.
        if (!m_started.empty()) {
            // m_args[1] is compared with itself, so this checks the id, the single component and
            // that there are exactly three arguments.
            EXPECT_EQ(m_args, (std::vector<std::string>{"4242", m_args[1],
                                                        fs::weakly_canonical(AppFile("daubmate_new")).string()}));
        }
    }
    EXPECT_EQ(ReadFile(AppFile("help.txt")), HelpText) << "the other file of the last row";
}

// The client's own files: one served compressed under another name that expands to the running
// client's name, one served as NAME_new. Neither replaces a running file; the updater puts both in
// place after the client has ended, or, when one of them cannot go in, neither.
TEST_F(UpdateInstall, CompressedComponentsWaitForTheUpdaterWithTheOthers)
{
    const std::string packed = MakeSzdd(NewClient, 'e'); // daubmat_ expands to daubmate
    WriteFile(m_data.File("update/daubmat_"), packed);
    WriteFile(m_data.File("update/helper_new"), "new helper");
    // appcomps names the expanded name {APP}\daubmate, yet the updater is given daubmate_new, the
    // file the expansion is written to beside the running client.
    const std::string control =
        std::string("[update]\r\n") + NewerUpdate +
        "[application]\r\nappupdate=1\r\nappname=" RESTART_PROGRAM RESTART_ARGUMENTS "{APP}\\restarted\r\n"
        "appcomps={APP}\\daubmate {APP}\\helper_new\r\n[files]\r\ncount=2\r\n"
        "[file1]\r\nurl=" +
        m_server->BaseUrl() + "update/daubmat_\r\ntargetdir={APP}\r\ncompressed=1\r\nsha256=" + Sha256Hex(packed) +
        "\r\n[file2]\r\nurl=" + m_server->BaseUrl() +
        "update/helper_new\r\ntargetdir={APP}\r\nsha256=" + Sha256Hex("new helper") + "\r\n";
    Publish(SignControlFile(control, m_secretKey, FreshStamp()));
    // The stuck case runs first. The second pass resets the client and the helper, removing the
    // folder the first pass put in the helper's place.
    for (const bool helperStuck : {true, false}) {
        SCOPED_TRACE(helperStuck ? "one component cannot go in" : "all go in");
        WriteFile(AppFile("daubmate"), OldClient);
        fs::remove_all(AppFile("helper"));
        WriteFile(AppFile("helper"), "old helper");
        m_started.clear();
        ScriptedDialogs dialogs;
        dialogs.QueueAnswer(true);
        dialogs.QueueAnswer(true);
        UpdateEngine engine(m_server->BaseUrl() + "Daubmate.INF", dialogs, Settings(m_publicKey), [] { return true; });
        ASSERT_EQ(engine.RunUpdate(), UpdateOutcome::Restarting);
        EXPECT_EQ(ReadFile(AppFile("daubmate")), OldClient) << "the running client stays until the updater runs";
        EXPECT_EQ(ReadFile(AppFile("daubmate_new")), NewClient) << "expanded, beside it";
        EXPECT_EQ(ReadFile(AppFile("helper")), "old helper");
        EXPECT_EQ(m_args, (std::vector<std::string>{"4242", RestartArgument(AppFile("restarted")),
                                                    fs::weakly_canonical(AppFile("daubmate_new")).string(),
                                                    fs::weakly_canonical(AppFile("helper_new")).string()}));

        if (helperStuck) {
            // A folder where the file should go: the updater cannot put it there.
            fs::remove(AppFile("helper"));
            fs::create_directories(AppFile("helper/inside"));
        }
        QProcess updater;
        QStringList args{QString::number(EndedProcessId())};
        for (size_t i = 1; i < m_args.size(); ++i)
            args << QString::fromStdString(m_args[i]);
        updater.start(QString::fromStdString(m_started), args);
        ASSERT_TRUE(updater.waitForFinished(20000));
        // The updater exits with 1 when a component cannot be placed, and the client stays old.
        EXPECT_EQ(updater.exitCode(), helperStuck ? 1 : 0);
        // Never a mix of old and new.
        EXPECT_EQ(ReadFile(AppFile("daubmate")), helperStuck ? OldClient : NewClient);
        if (!helperStuck) {
            EXPECT_EQ(ReadFile(AppFile("helper")), "new helper");
            EXPECT_FALSE(fs::exists(AppFile("daubmate_new")));
            EXPECT_FALSE(fs::exists(AppFile("helper_new")));
        }
    }
}

// The [whatsnew] and [eula] texts are fetched from the server and shown before the download
// question. The queued dialog answers accept the download and decline the shutdown, so a completed
// download ends as FilesDownloaded.
TEST_F(UpdateInstall, WhatsNewAndLicenceComeBeforeTheDownload)
{
    WriteFile(m_data.File("update/news.txt"), "what is new");
    WriteFile(m_data.File("update/eula.txt"), "the licence");
    const std::string whatsNew = "[whatsnew]\r\nfile=" + m_server->BaseUrl() + "update/news.txt\r\ncaption=News\r\n";
    const std::string eula =
        "[eula]\r\nfile=" + m_server->BaseUrl() + "update/eula.txt\r\ncaption=Licence\r\nokbtn=Done\r\naccept=Yes\r\n";
    const std::string news = "show News: what is new [Ok|Cancel]";
    const std::string licence = "show Licence: the licence [Done|Yes|I do not accept]";
    struct Row
    {
        const char* name;
        std::string sections;
        bool answer;
        std::vector<std::string> shown;
        bool downloaded;
    } rows[] = {
        {"both accepted", whatsNew + eula, true, {news, licence}, true},
        {"what's new cancelled", whatsNew + eula, false, {news}, false},
        {"licence not accepted", eula, false, {licence}, false},
        {"a text that cannot be fetched ends the update",
         "[eula]\r\nfile=" + m_server->BaseUrl() + "update/missing.txt\r\n",
         true,
         {},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(AppFile("daubmate_new"));
        m_commands.clear();
        // One answer serves every text prompt, so cancelling what's new stops before the licence
        // is shown.
        m_textAnswer = row.answer;
        Publish(SignControlFile(Control(NewerUpdate, RestartingApp, row.sections), m_secretKey, FreshStamp()));
        ScriptedDialogs dialogs;
        dialogs.QueueAnswer(true);
        dialogs.QueueAnswer(false);
        UpdateEngine engine(m_server->BaseUrl() + "Daubmate.INF", dialogs, Settings(m_publicKey), [] { return true; });
        EXPECT_EQ(engine.RunUpdate(), row.downloaded ? UpdateOutcome::FilesDownloaded : UpdateOutcome::NoChange);
        EXPECT_EQ(m_commands, row.shown);
        EXPECT_EQ(fs::exists(AppFile("daubmate_new")), row.downloaded);
    }
}

// A copy whose files are the package manager's, or in a folder the user may not write, is told
// of the update and left whole: no action of the control file, no download, no updater.
TEST_F(UpdateInstall, ACopyThatMustNotReplaceItsFilesOnlyAnnouncesTheUpdate)
{
    // Canonical, because the canWrite lambda refuses only a folder string equal to this one.
    const std::string appFolder = fs::weakly_canonical(m_app.File("app")).string();
    struct Row
    {
        const char* name;
        bool managed;
        std::function<bool(const std::string&)> canWrite;
        std::string told;
    } rows[] = {
        {"installed by the package manager", true, {}, ManagedUpdateText("2.0.0.0")},
        {"folder not writable", false, [&](const std::string& folder) { return folder != appFolder; },
         UnwritableUpdateText("2.0.0.0", appFolder)},
    };
    Publish(SignControlFile(Control(NewerUpdate, RestartingApp, "runbefore=/bin/prepare\r\nrunafter=/bin/after\r\n"),
                            m_secretKey, FreshStamp()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset so each row starts as if no file had been acted on.
        m_highestSerial = 0;
        UpdateSettings settings = Settings(m_publicKey);
        settings.managedInstall = row.managed;
        settings.canWriteFolder = row.canWrite;
        ScriptedDialogs dialogs;
        dialogs.QueueAnswer(true);
        dialogs.QueueAnswer(true);
        UpdateEngine engine(m_server->BaseUrl() + "Daubmate.INF", dialogs, settings, [] { return true; });
        EXPECT_EQ(engine.RunUpdate(), UpdateOutcome::NoChange);
        // The only dialog is one information message with the text for the case and the announced
        // version.
        EXPECT_EQ(dialogs.Seen(),
                  (std::vector<ScriptedDialogs::Shown>{{ScriptedDialogs::Kind::Information, row.told}}));
        EXPECT_TRUE(m_commands.empty());
        EXPECT_TRUE(m_started.empty());
        EXPECT_EQ(ReadFile(AppFile("daubmate")), OldClient);
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(m_app.Path()), {}), 2);
    }
}

// IsManagedInstall tells copies owned by the system's package manager from other copies.
// CanWriteFolder holds for a path not yet made below a writable temporary folder, and fails below
// /proc/sys.
TEST(UpdateInstallKind, PackageFilesAndWritableFolders)
{
    TempDir dir;
    WriteFile(dir.File("program"), "x");
#ifndef _WIN32 // Windows has no package manager of the system: every copy updates itself
    EXPECT_TRUE(IsManagedInstall("/usr/bin/env")) << "root's file under /usr";
#endif
    EXPECT_FALSE(IsManagedInstall(dir.File("program")));
    EXPECT_FALSE(IsManagedInstall(dir.File("absent")));
    EXPECT_FALSE(IsManagedInstall(BuiltProgram("daubmate"))) << "the build tree";

    EXPECT_TRUE(CanWriteFolder(dir.Path()));
    EXPECT_TRUE(CanWriteFolder(dir.File("not/made/yet")));
#ifndef _WIN32 // under Wine every folder of the prefix is the user's
    EXPECT_FALSE(CanWriteFolder("/proc/sys")) << "read-only even for root";
    EXPECT_FALSE(CanWriteFolder("/proc/sys/not/made/yet"));
#endif
}

// Runs the signing tool as a host program. Without a command it exits with 2. keygen writes an
// owner-only secret key, prints the public key hex and refuses to replace an existing key. sign
// writes a copy the engine's verifier accepts.
TEST(UpdateSigner, SignsWhatTheEngineAccepts)
{
    TempDir dir;
    const std::string program = HostProgram("daubmate-update-sign");
    HostProcess keygen;
    keygen.start(QString::fromStdString(program), {QString::fromStdString(dir.File("secret.key"))});
    keygen.waitForFinished();
    EXPECT_EQ(keygen.exitCode(), 2) << "usage error without a command";

    keygen.start(QString::fromStdString(program), {"keygen", QString::fromStdString(dir.File("secret.key"))});
    ASSERT_TRUE(keygen.waitForFinished());
    ASSERT_EQ(keygen.exitCode(), 0);
    const std::string publicKey = keygen.readAllStandardOutput().trimmed().toStdString();
#ifndef _WIN32 // Windows shows no owner-only bits of a file of the host
    EXPECT_EQ(fs::status(dir.File("secret.key")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
    keygen.start(QString::fromStdString(program), {"keygen", QString::fromStdString(dir.File("secret.key"))});
    keygen.waitForFinished();
    EXPECT_NE(keygen.exitCode(), 0) << "an existing key is never overwritten";

    // Writes the input, signs it into signed.INF with the given options and returns the tool's
    // exit code.
    const auto sign = [&](const std::string& input, const QStringList& options) {
        WriteFile(dir.File("Daubmate.INF"), input);
        HostProcess signer;
        signer.start(QString::fromStdString(program),
                     QStringList{"sign", QString::fromStdString(dir.File("secret.key")),
                                 QString::fromStdString(dir.File("Daubmate.INF")),
                                 QString::fromStdString(dir.File("signed.INF"))} +
                         options);
        EXPECT_TRUE(signer.waitForFinished());
        return signer.exitCode();
    };
    ASSERT_EQ(sign("[update]\r\nunconditional=1", {"--serial", "77", "--valid-days", "2"}), 0);
    const VerifiedControlFile verified = VerifyControlFile(ReadFile(dir.File("signed.INF")), publicKey);
    EXPECT_EQ(verified.check, ControlFileCheck::Valid);
    const IniFile ini = IniFile::Parse(verified.signedText);
    const std::optional<ReleaseStamp> stamp = ReadReleaseStamp(ini);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->serial, 77);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // --valid-days 2 puts the expiry 2 × 86400 = 172800 seconds after now. The 120 seconds of
    // slack cover the time between signing and this check.
    EXPECT_NEAR(static_cast<double>(stamp->expires - now), 2 * 86400.0, 120.0);
    EXPECT_EQ(ini.ReadString("update", "unconditional"), "1");

    // Without options the serial is the signing time, so every signing outranks the one before.
    ASSERT_EQ(sign("[update]\r\nunconditional=1", {}), 0);
    const auto defaults =
        ReadReleaseStamp(IniFile::Parse(VerifyControlFile(ReadFile(dir.File("signed.INF")), publicKey).signedText));
    ASSERT_TRUE(defaults);
    EXPECT_NEAR(static_cast<double>(defaults->serial - now), 0.0, 120.0);
    // Without --valid-days the expiry is 30 days, 2592000 seconds, ahead.
    EXPECT_NEAR(static_cast<double>(defaults->expires - now), 30 * 86400.0, 120.0);

    // A text that brings its own release values is refused: the first ones would count.
    EXPECT_NE(sign("[release]\r\nserial=999999999999\r\n[update]\r\nunconditional=1", {}), 0);
    // A negative serial is refused as well.
    EXPECT_NE(sign("[update]\r\nunconditional=1", {"--serial", "-3"}), 0);
}

// InstallComponents puts each file under its final name: a_new replaces a, and b.ex_ is expanded
// to b.exe and kept. When one component fails, as the 15-byte c.ex_ does, the file already
// replaced is restored and no backup remains.
TEST(UpdateInstaller, ReplacesAllOrNothing)
{
    TempDir dir;
    WriteFile(dir.File("a"), "old a");
    WriteFile(dir.File("a_new"), "new a");
    WriteFile(dir.File("b.ex_"), MakeSzdd("new b", 'e'));
    EXPECT_TRUE(InstallComponents({dir.File("a_new"), dir.File("b.ex_")}));
    EXPECT_EQ(ReadFile(dir.File("a")), "new a");
    EXPECT_EQ(ReadFile(dir.File("b.exe")), "new b");
    EXPECT_TRUE(fs::exists(dir.File("b.ex_"))) << "the compressed file stays";
    EXPECT_FALSE(fs::exists(dir.File("a.bak")));

    // The second file is broken: the first goes back to what it was.
    WriteFile(dir.File("a_NEW"), "newer a");
    WriteFile(dir.File("c.ex_"), MakeSzdd("new c", 'e').substr(0, 15));
    EXPECT_FALSE(InstallComponents({dir.File("a_NEW"), dir.File("c.ex_")}));
    EXPECT_EQ(ReadFile(dir.File("a")), "new a");
    EXPECT_FALSE(fs::exists(dir.File("a.bak")));
    EXPECT_FALSE(fs::exists(dir.File("c.exe")));

    // SplitRestartCommand splits at runs of blanks, so two spaces give no empty word, and the
    // single word null yields no command. RunUpdater returns 2 when the first argument is not a
    // process id.
    EXPECT_EQ(SplitRestartCommand("/opt/daubmate/daubmate  -x y"),
              (std::vector<std::string>{"/opt/daubmate/daubmate", "-x", "y"}));
    EXPECT_TRUE(SplitRestartCommand("null").empty());
    EXPECT_EQ(RunUpdater({"not-a-pid", "null", dir.File("a_new")}), 2);
}
