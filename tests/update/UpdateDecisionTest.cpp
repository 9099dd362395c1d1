// Whether a control file announces an update and which of its files are fetched, against local
// files of known date, size and content.
#include "update/UpdateDecision.h"

#include "platform/Files.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "update/IniFile.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// The installed client: "daubmate" (last changed 15/06/2024 12:00, 3 bytes, version 1.0.0.0)
// and an empty "empty" in the application folder.
class UpdateDecision : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three bytes, matching the rows' "newsize=3" and ChecksumOfAbc.
        WriteFile(dir.File("daubmate"), "abc");
        // Zero bytes, for the size row against an empty local file.
        WriteFile(dir.File("empty"), "");
        QFile file(QString::fromStdString(dir.File("daubmate")));
        // The file must be open for writing before its modification time can be set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // At 12:00, rows dated 11:30, 12:30 and 13:00 on that day fall on either side of it.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 6, 15), QTime(12, 0)), QFileDevice::FileModificationTime));
        // The rows' {APP} paths are expected to find "daubmate" and "empty" in this temporary
        // folder.
        settings.folders.app = dir.Path();
        settings.readFileVersion = [](const std::string& path) -> std::optional<UpdateVersion> {
            if (PathFromUtf8(path).filename() == "daubmate")
                return ParseUpdateVersion("1.0.0.0");
            return std::nullopt;
        };
    }

    TempDir dir;
    UpdateSettings settings;
};

// -1 plus every byte of "abc".
constexpr int ChecksumOfAbc = -1 + 'a' + 'b' + 'c';

TEST_F(UpdateDecision, WhatTheUpdateSectionAnnounces)
{
    struct Row
    {
        const char* name;
        std::string update; // the [update] lines
        bool expected;
    };
    const std::string local = "localversion={APP}\\daubmate\n";
    // ChecksumOfAbc is 97 + 98 + 99 - 1 = 293. A date with no time counts as midnight, so
    // 15/06/2024 00:00 is not after 12:00. Rows with several lines show which test wins: the date
    // decides before "unconditional", and the checksum before version and size.
    const Row rows[] = {
        {"published after the local file", local + "date=16/06/2024\n", true},
        {"published before it", local + "date=14/06/2024\n", false},
        {"same day, later time", local + "date=15/06/2024\ntime=13:00\n", true},
        {"same day, no time is midnight", local + "date=15/06/2024\n", false},
        {"unreadable time is left out", local + "date=15/06/2024\ntime=25:99\n", false},
        {"unreadable date is 1980", local + "date=2024-06-16\n", false},
        {"no local file is 1980", "localversion={APP}\\missing\ndate=16/06/2024\n", true},
        {"the date comes before unconditional", local + "date=14/06/2024\nunconditional=1\n", false},
        {"unconditional", "unconditional=yes\n", true},
        {"newer version", local + "newversion=1.0.0.1\n", true},
        {"same version", local + "newversion=1.0.0.0\n", false},
        {"without localversion nothing is compared", "newversion=9.0.0.0\n", false},
        {"size of the local file", local + "newsize=3\n", false},
        {"another size", local + "newsize=4\n", true},
        {"size against an empty local file", "localversion={APP}\\empty\nnewsize=4\n", false},
        {"size against no local file", "localversion={APP}\\missing\nnewsize=4\n", false},
        {"checksum of the local file", local + "newchecksum=" + std::to_string(ChecksumOfAbc) + "\n", false},
        {"another checksum", local + "newchecksum=12345\n", true},
        {"the checksum comes before version and size",
         local + "newchecksum=" + std::to_string(ChecksumOfAbc) + "\nnewversion=2.0.0.0\nnewsize=9\n", false},
        {"nothing to compare", local, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row's lines become the whole [update] section; SCOPED_TRACE names the failing row.
        EXPECT_EQ(CheckForUpdate(IniFile::Parse("[update]\n" + row.update), settings), row.expected);
    }
}

TEST_F(UpdateDecision, WhichFilesAreFetched)
{
    struct Row
    {
        const char* name;
        std::string file; // the [file1] lines
        bool expected;
    };
    const std::string local = "localversion={APP}\\daubmate\n";
    // Unlike the update section, a file with nothing to compare is fetched; equal size or an older
    // version keeps the local file.
    const Row rows[] = {
        {"dated after the local file", local + "date=15/06/2024\ntime=12:30\n", true},
        {"dated before it", local + "date=15/06/2024\ntime=11:30\n", false},
        {"dated, no local file", "localversion={APP}\\missing\ndate=01/01/2000\n", true},
        {"no local file named", "newversion=1.0.0.0\n", true},
        {"nothing to compare", local, true},
        {"same size", local + "newsize=3\n", false},
        {"other checksum", local + "newchecksum=7\n", true},
        {"older version", local + "newversion=0.9.0.0\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto files =
            ReadFileList(IniFile::Parse("[files]\ncount=1\n[file1]\nurl=http://h/f\n" + row.file), settings);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(SelectFile(files[0], settings), row.expected);
    }
}
} // namespace
