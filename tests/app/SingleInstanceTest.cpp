// The single-instance lock lives in a folder only this user can use: one planted by someone else
// is passed over, and every instance still meets the others in the same place.
#include "app/SingleInstance.h"

#include "SecondStart.h"
#include "app/PrivateFolder.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QUuid>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;

TEST(PrivateFolder, OnlyAFolderOfOurOwnThatNobodyElseCanUse)
{
#ifdef _WIN32
    GTEST_SKIP() << "folder modes and owners are POSIX; on Windows the profile's access list keeps the folder private";
#else
    TempDir dir;
    fs::create_directory(dir.File("open"));
    fs::permissions(dir.File("open"), fs::perms::all);
    fs::create_directory(dir.File("group"));
    fs::permissions(dir.File("group"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_directory(dir.File("ours"));
    fs::permissions(dir.File("ours"), fs::perms::owner_all);
    fs::create_directory_symlink(dir.File("ours"), dir.File("link"));
    std::ofstream(dir.File("file")) << "x";
    const bool root = ::geteuid() == 0;
    if (root) {
        fs::create_directory(dir.File("theirs"));
        fs::permissions(dir.File("theirs"), fs::perms::owner_all);
        ASSERT_EQ(::chown(dir.File("theirs").c_str(), 65534, 65534), 0);
    }
    struct Row
    {
        const char* name;
        std::string folder;
        bool usable;
    } rows[] = {
        {"missing: made for us", dir.File("new"), true},
        {"ours, 0700", dir.File("ours"), true},
        {"open to everyone", dir.File("open"), false},
        {"readable by the group", dir.File("group"), false},
        {"a link to our folder", dir.File("link"), false},
        {"a file", dir.File("file"), false},
        {"inside a missing folder", dir.File("none/deeper"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EnsurePrivateFolder(row.folder), row.usable);
    }
    EXPECT_EQ(fs::status(dir.File("new")).permissions() & fs::perms::all, fs::perms::owner_all);
    if (root) {
        EXPECT_FALSE(EnsurePrivateFolder(dir.File("theirs"))) << "another user's folder";
    }
#endif
}

TEST(SingleInstance, APlantedFolderIsPassedOverAndInstancesStillMeet)
{
    TempDir dir;
    // What another local user could prepare under the predictable name.
    fs::create_directory(dir.File("planted"));
    fs::permissions(dir.File("planted"), fs::perms::all);
    const std::vector<std::string> folders = {dir.File("planted"), dir.File("fallback")};
    const QString key = QStringLiteral("daubmate-test-") + QUuid::createUuid().toString(QUuid::Id128);
#ifndef _WIN32
    // A lock already in the planted folder would stop the client if it were used. (On Windows the
    // mark is a semaphore and the folder holds nothing.)
    std::ofstream(dir.File("planted/" + key.toStdString() + ".lock")) << ::getpid() << "\n";
#endif

    SingleInstance first(key, folders);
    ASSERT_FALSE(first.CheckSingleInstance()) << "the planted lock is not ours to honour";
#ifndef _WIN32
    EXPECT_EQ(first.Folder().toStdString(), dir.File("fallback"));
#endif
    bool asked = false;
    QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { asked = true; });

    SingleInstance second(key, folders);
    EXPECT_TRUE(SecondStartFindsTheFirst(second));
    for (int i = 0; i < 250 && !asked; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(asked);
}
} // namespace
