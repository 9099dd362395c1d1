/*
 * Tests of the settings store, which keeps five named values in an INI file on disk and reads them
 * back byte for byte, with owner-only modes on POSIX and an untouched old file when a write fails.
 * The stored log-in can also go to a SecretStore keyring, and several tests check which copy wins
 * when both the file and the keyring hold one. MemorySecretStore lets a test make the keyring
 * unavailable, locked or refusing writes, and set when its copy was written. Each test works in
 * its own TempDir, so no state is shared between tests.
 */
#include "app/SettingsStore.h"

#include "app/IniSettingsFile.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QProcess>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#ifndef _WIN32
#include "platform/posix/LibsecretStore.h"

#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

// Reads the whole file in binary mode so that comparisons see every byte; if the file cannot be
// opened nothing is copied and the result is the empty string.
std::string FileContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#ifndef _WIN32
// Masks st_mode with 0777 so that the file-type bits drop out and the result compares directly
// with 0600 or 0700.
unsigned Mode(const std::string& path)
{
    struct stat st
    {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}
#endif

// A keyring held in memory, for the routing of the stored log-in. Locked, it refuses everything,
// as one does whose unlock prompt was dismissed.
class MemorySecretStore : public SecretStore
{
public:
    bool available = true;
    bool locked = false;
    bool storeWorks = true;
    std::map<std::string, std::string> values;
    // Write times in seconds since the epoch, set by Store and returned by Lookup, so the settings
    // store can compare the keyring copy's age with the file copy's.
    std::map<std::string, int64_t> written;

    bool IsAvailable() override { return available; }
    // A locked keyring answers Unreadable before the map is consulted, so it hides any value it
    // holds.
    Found Lookup(const std::string& name) override
    {
        if (locked)
            return {Found::State::Unreadable, {}, 0};
        const auto found = values.find(name);
        if (found == values.end())
            return {Found::State::Nothing, {}, 0};
        return {Found::State::Value, found->second, written[name]};
    }
    // Fails when locked or when storeWorks is false, and in both cases leaves values and written
    // unchanged.
    bool Store(const std::string& name, const std::string& value) override
    {
        if (locked || !storeWorks)
            return false;
        values[name] = value;
        written[name] = QDateTime::currentSecsSinceEpoch();
        return true;
    }
    // Ignores storeWorks, so a keyring that refuses to store can still drop its older copy;
    // removing an absent name also returns true.
    bool Remove(const std::string& name) override
    {
        if (locked)
            return false;
        values.erase(name);
        return true;
    }
};

// The five value names; a fresh store must read each of them as empty.
const char* const AllNames[] = {SettingsValue::StoredLogin, SettingsValue::SitesOrder, SettingsValue::AlertState,
                                SettingsValue::Contacts, SettingsValue::ContactsAlert};

TEST(SettingsStore, FiveValuesRoundTripOneAccessAtATime)
{
    TempDir dir;
    const std::string path = dir.File("cfg/Velmora/Daubmate.conf");
    SettingsStore store(path);
    for (const char* name : AllNames)
        EXPECT_EQ(store.ReadValue(name), "") << name;
    EXPECT_TRUE(store.WriteValue(SettingsValue::StoredLogin, "john;secret;"));
    EXPECT_TRUE(store.WriteValue(SettingsValue::SitesOrder, "3;1;2;"));
    EXPECT_TRUE(store.WriteValue(SettingsValue::AlertState, "1:stjd;2:s;"));
    EXPECT_TRUE(store.WriteValue(SettingsValue::Contacts, "ann_1;bob_2;"));
    EXPECT_TRUE(store.WriteValue(SettingsValue::ContactsAlert, "0"));
    // A second write of SitesOrder replaces the first, so "2;" is what the other store must read.
    EXPECT_TRUE(store.WriteValue(SettingsValue::SitesOrder, "2;"));

    // A second store on the same file sees everything: nothing is kept in memory.
    const SettingsStore other(path);
    EXPECT_EQ(other.ReadValue(SettingsValue::StoredLogin), "john;secret;");
    EXPECT_EQ(other.ReadValue(SettingsValue::SitesOrder), "2;");
    EXPECT_EQ(other.ReadValue(SettingsValue::AlertState), "1:stjd;2:s;");
    EXPECT_EQ(other.ReadValue(SettingsValue::Contacts), "ann_1;bob_2;");
    EXPECT_EQ(other.ReadValue(SettingsValue::ContactsAlert), "0");
}

TEST(SettingsStore, KeepsEveryByteExactly)
{
    TempDir dir;
    SettingsStore store(dir.File("Daubmate.conf"));
    std::string allBytes;
    // Bytes 1 to 255, one of each; NUL is not among the cases.
    for (int c = 1; c < 256; ++c)
        allBytes += static_cast<char>(c);
    // Covers a value with every byte, outer blanks, characters that have a meaning in an INI file,
    // percent escapes that must not be decoded, and bytes above 127.
    const std::string cases[] = {allBytes, "  blanks around  ", "a=b[c]\r\n;x", "%41 stays %41", "caf\xE9 \x80"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(store.WriteValue(SettingsValue::Contacts, text));
        EXPECT_EQ(store.ReadValue(SettingsValue::Contacts), text);
    }
}

TEST(SettingsStore, OwnerOnlyFileAndFolder)
{
#ifdef _WIN32
    GTEST_SKIP() << "file modes are POSIX: on Windows the settings are in the registry";
#else
    TempDir dir;
    const std::string folder = dir.File("Velmora");
    const std::string path = folder + "/Daubmate.conf";
    SettingsStore store(path);
    ASSERT_TRUE(store.WriteValue(SettingsValue::Contacts, "a;"));
    // The store creates both the missing folder and the file, with owner-only modes.
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(folder), 0700u);

    // A file made readable by others is tightened on the next write.
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(store.WriteValue(SettingsValue::Contacts, "b;"));
    EXPECT_EQ(Mode(path), 0600u);
#endif
}

TEST(SettingsStore, FailedWriteKeepsTheOldFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "the full disk is made with a POSIX file size limit; on Windows the settings are in the registry";
#else
    TempDir dir;
    const std::string path = dir.File("Daubmate.conf");
    SettingsStore store(path);
    ASSERT_TRUE(store.WriteValue(SettingsValue::Contacts, "ann_1;"));
    ASSERT_TRUE(store.WriteValue(SettingsValue::SitesOrder, "1;2;"));
    const std::string before = FileContent(path);

    // The disk fills up in the middle of the write: the file size limit makes writes fail
    // past a few bytes, as a full partition would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The limit is the current file size plus 10 bytes, so the 5000-byte value cannot fit, while
    // the file as it was written before still does.
    small.rlim_cur = static_cast<rlim_t>(before.size() + 10);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = store.WriteValue(SettingsValue::Contacts, std::string(5000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_EQ(FileContent(path), before);
    EXPECT_EQ(store.ReadValue(SettingsValue::Contacts), "ann_1;");
    EXPECT_EQ(store.ReadValue(SettingsValue::SitesOrder), "1;2;");
    // Counting the folder's entries shows that a partial temporary copy was removed: only the
    // settings file may remain.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
#endif
}

TEST(SettingsStore, UnwritableLocationsReportFailure)
{
    TempDir dir;
    // A plain file where a folder is needed makes folder creation fail.
    std::ofstream(dir.File("blocker")) << "a file where the folder should be";
    SettingsStore noFolder(dir.File("blocker/Velmora/Daubmate.conf"));
    EXPECT_FALSE(noFolder.WriteValue(SettingsValue::Contacts, "a;"));
    EXPECT_EQ(noFolder.ReadValue(SettingsValue::Contacts), "");

    // Something that exists but cannot be read as the file is never replaced.
    std::filesystem::create_directories(dir.File("odd/Daubmate.conf"));
    SettingsStore unreadable(dir.File("odd/Daubmate.conf"));
    EXPECT_FALSE(unreadable.WriteValue(SettingsValue::Contacts, "a;"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("odd/Daubmate.conf")));
}

TEST(SettingsStore, StoredLoginGoesToTheKeyringWhenOneIsReachable)
{
    TempDir dir;
    const std::string path = dir.File("Daubmate.conf");
    auto keyring = std::make_shared<MemorySecretStore>();
    // The keyring starts out unreachable, so the first writes go to the file.
    keyring->available = false;
    SettingsStore store(path, keyring);

    // No keyring: the log-in lives in the owner-only file.
    ASSERT_TRUE(WriteStoredLogin(store, "john", "old"));
    ASSERT_TRUE(store.WriteValue(SettingsValue::Contacts, "ann_1;"));
    EXPECT_NE(FileContent(path).find("john;old;"), std::string::npos);

    // A keyring appears: the file copy is still read until the next write moves it.
    keyring->available = true;
    EXPECT_EQ(store.ReadValue(SettingsValue::StoredLogin), "john;old;");
    ASSERT_TRUE(WriteStoredLogin(store, "john", "new"));
    EXPECT_EQ(keyring->values[SettingsValue::StoredLogin], "john;new;");
    // Moving the log-in into the keyring also removes the clear copy from the file, while other
    // values stay.
    EXPECT_EQ(FileContent(path).find("john;"), std::string::npos) << "no clear copy stays in the file";
    EXPECT_EQ(store.ReadValue(SettingsValue::StoredLogin), "john;new;");
    EXPECT_EQ(store.ReadValue(SettingsValue::Contacts), "ann_1;");

    // The keyring refuses: the file takes the value rather than losing it, and the keyring's
    // older copy goes.
    keyring->storeWorks = false;
    ASSERT_TRUE(WriteStoredLogin(store, "mary", "pw"));
    EXPECT_NE(FileContent(path).find("mary;pw;"), std::string::npos);
    EXPECT_EQ(keyring->values.count(SettingsValue::StoredLogin), 0u);
    EXPECT_EQ(store.ReadValue(SettingsValue::StoredLogin), "mary;pw;");
}

TEST(SettingsStore, OnlyTheNewestStoredLoginCounts)
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    struct Row
    {
        const char* name;
        std::string keyringCopy; // empty: none
        int64_t keyringWritten;  // seconds from now
        std::string fileLine;    // the file's stored log-in lines, as written by some earlier run
        bool keyringLocked;
        std::optional<std::string> read; // nullopt: cannot be read now
    };
    // The file's write-time line, stamped with the current time; rows compare it with the keyring
    // copy's write time.
    const std::string stamp = "DaubmateWritten=" + std::to_string(now);
    // For example, in the first row the keyring copy is 100 seconds older than the file stamp, so
    // the file's "john;new;" wins; in the third row the file has no stamp, so the keyring copy
    // wins. A locked keyring is unreadable only when the file holds no copy either.
    const Row rows[] = {
        {"file written while the keyring was away", "john;old;", -100, "Daubmate=john;new;\n" + stamp, false,
         "john;new;"},
        {"keyring written after a file copy it could not remove", "john;new;", +100, "Daubmate=john;old;\n" + stamp,
         false, "john;new;"},
        {"file copy from before the time was kept", "john;old;", +100, "Daubmate=john;new;", false, "john;new;"},
        {"keyring only", "john;pw;", 0, "", false, "john;pw;"},
        {"locked keyring, copy in the file", "", 0, "Daubmate=john;new;\n" + stamp, true, "john;new;"},
        {"locked keyring, nothing in the file", "", 0, "", true, std::nullopt},
        {"nothing anywhere", "", 0, "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.File("Daubmate.conf");
        // Each file also holds a Contacts line, so every row checks that the log-in routing leaves
        // other values readable.
        std::ofstream(path) << "[Daubmate]\nContacts=ann_1;\n" << row.fileLine << "\n";
        auto keyring = std::make_shared<MemorySecretStore>();
        if (!row.keyringCopy.empty()) {
            keyring->values[SettingsValue::StoredLogin] = row.keyringCopy;
            keyring->written[SettingsValue::StoredLogin] = now + row.keyringWritten;
        }
        keyring->locked = row.keyringLocked;
        const SettingsStore store(path, keyring);
        // nullopt means the log-in cannot be read at the moment, which differs from the empty
        // string read when nothing is stored anywhere.
        EXPECT_EQ(store.ReadValueIfReadable(SettingsValue::StoredLogin), row.read);
        const StoredLoginRead login = TryReadStoredLogin(store);
        EXPECT_EQ(login.unreadable, !row.read.has_value());
        EXPECT_EQ(store.ReadValue(SettingsValue::Contacts), "ann_1;");
    }
}

TEST(SettingsStore, AWriteWhileTheKeyringIsAwayWinsTheNextRead)
{
    TempDir dir;
    const std::string path = dir.File("Daubmate.conf");
    auto keyring = std::make_shared<MemorySecretStore>();
    SettingsStore store(path, keyring);
    ASSERT_TRUE(WriteStoredLogin(store, "john", "old"));
    // Moving the keyring's write time back a minute makes it older than the file stamp written
    // next, even within the same second.
    keyring->written[SettingsValue::StoredLogin] -= 60; // written a minute ago

    // A password change while the keyring is out of reach: only the file takes it.
    keyring->available = false;
    ASSERT_TRUE(WriteStoredLogin(store, "john", "new"));
    // With the keyring away, the new password reaches only the file and the keyring still holds
    // the old one.
    EXPECT_EQ(keyring->values[SettingsValue::StoredLogin], "john;old;");

    // The next start reaches the keyring again: the change is what counts.
    keyring->available = true;
    EXPECT_EQ(ReadStoredLogin(store)->Password, "new");
    // And the next write leaves a single copy, in the keyring.
    ASSERT_TRUE(WriteStoredLogin(store, "john", "newer"));
    EXPECT_EQ(FileContent(path).find("john;"), std::string::npos);
    // The single keyring copy leaves neither the log-in nor its write-time line in the file.
    EXPECT_EQ(FileContent(path).find("DaubmateWritten"), std::string::npos);
    EXPECT_EQ(ReadStoredLogin(store)->Password, "newer");
}

TEST(StoredLogin, ReadBackRules)
{
    struct Case
    {
        const char* name;
        std::string user;
        std::string password;
        std::optional<StoredLogin> expected;
    };
    const Case cases[] = {
        {"plain", "john", "secret", StoredLogin{"john", "secret"}},
        {"password with a semicolon is cut", "john", "pa;ss", StoredLogin{"john", "pa"}},
        {"outer blanks are lost", " john ", "\tpw ", StoredLogin{"john", "pw"}},
        {"empty password is no stored log-in", "john", "", std::nullopt},
        {"blank password is no stored log-in", "john", "   ", std::nullopt},
        {"nothing typed", "", "", std::nullopt},
    };
    TempDir dir;
    SettingsStore store(dir.File("Daubmate.conf"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteStoredLogin(store, c.user, c.password));
        // The raw value is stored as typed, including semicolons and blanks; trimming and cutting
        // happen only when it is parsed.
        EXPECT_EQ(store.ReadValue(SettingsValue::StoredLogin), c.user + ";" + c.password + ";") << "stored as typed";
        const std::optional<StoredLogin> login = ReadStoredLogin(store);
        ASSERT_EQ(login.has_value(), c.expected.has_value());
        if (login) {
            EXPECT_EQ(login->UserName, c.expected->UserName);
            EXPECT_EQ(login->Password, c.expected->Password);
        }
    }
    // An empty password field yields no log-in.
    EXPECT_FALSE(ParseStoredLogin("john;;"));
    // Fields after the second are ignored: "a;b;c;" gives password "b".
    const auto extra = ParseStoredLogin("a;b;c;");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->Password, "b");
}

TEST(StoredLogin, WritingTwiceKeepsOnlyTheLast)
{
    TempDir dir;
    SettingsStore store(dir.File("Daubmate.conf"));
    ASSERT_TRUE(WriteStoredLogin(store, "john", "one"));
    ASSERT_TRUE(WriteStoredLogin(store, "john", "two"));
    EXPECT_EQ(store.ReadValue(SettingsValue::StoredLogin), "john;two;");
    const std::string content = FileContent(dir.File("Daubmate.conf"));
    // The first password must not survive anywhere in the file.
    EXPECT_EQ(content.find("one"), std::string::npos);
}

TEST(SettingsStore, DefaultLocationFollowsXdgConfigHome)
{
#ifdef _WIN32
    GTEST_SKIP() << "XDG folders are a Linux desktop convention; on Windows the settings are in the registry";
#else
    TempDir dir;
    // The old value is saved so it can be put back; isNull tells an unset variable from an empty
    // one, so an unset variable is unset again instead of left empty.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.Path()));
    EXPECT_EQ(IniSettingsFile::DefaultFilePath(), dir.Path() + "/Velmora/Daubmate.conf");
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
#endif
}

TEST(LibsecretStore, NoSessionBusMeansNoKeyring)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Secret Service is a Linux desktop service; Windows has the Credential Manager";
#else
    // An empty address and a socket path that does not exist both count as no keyring.
    EXPECT_FALSE(LibsecretStore::SecretServiceReachable(""));
    EXPECT_FALSE(LibsecretStore::SecretServiceReachable("unix:path=/nonexistent/bus"));

    // A real session bus without a Secret Service on it.
    QProcess bus;
    // --print-address=1 makes dbus-daemon write its address on standard output, read back as the
    // first line.
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    // On a machine without dbus-daemon the test skips instead of failing.
    if (!bus.waitForStarted(5000))
        GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const std::string address = bus.readLine().trimmed().toStdString();
    EXPECT_FALSE(LibsecretStore::SecretServiceReachable(address));
    bus.kill();
    bus.waitForFinished(5000);
#endif
}

} // namespace
