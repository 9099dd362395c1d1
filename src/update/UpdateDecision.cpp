/*
 * Decides from a parsed control file whether an update is announced and which published files to
 * fetch. CheckForUpdate and SelectFile each compare by date when one is given and otherwise fall
 * to NeedsUpdate, which tries a checksum, then a size, then versions. ReadFileList turns the
 * [fileN] sections into descriptions whose paths have their macros expanded by ExpandControlValue.
 */
#include "update/UpdateDecision.h"

#include "platform/Files.h"
#include "service/Text.h"
#include "update/IniFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Publication date and time as the control file writes them ("dd/mm/yyyy", "hh:nn"); a date
// that cannot be read is 1 January 1980, a time that cannot be read is left out.
QDateTime ControlFileDateTime(const std::string& date, const std::string& time)
{
    // Day first; an unreadable date falls back to a fixed early day, against which an existing
    // local file looks current.
    QDate day = QDate::fromString(QString::fromStdString(Trim(date)), "dd/MM/yyyy");
    if (!day.isValid())
        day = QDate(1980, 1, 1);
    QTime clock = QTime::fromString(QString::fromStdString(Trim(time)), "hh:mm");
    return QDateTime(day, clock.isValid() ? clock : QTime(0, 0));
}

QDateTime LocalFileDate(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    // A missing file takes that same early day, so it is older than any readable publication date.
    return info.exists() ? info.lastModified() : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
} // namespace

std::string ExpandControlValue(const std::string& value, const UpdateSettings& settings)
{
    return ExpandUpdateMacros(Trim(value), settings.folders);
}

bool NeedsUpdate(const std::string& newVersion, const std::string& localFile, int checksum, int size,
                 const UpdateSettings& settings)
{
    if (Trim(newVersion).empty() && size == 0 && checksum == -1)
        return true;
    if (localFile.empty())
        return true;
    // A given checksum is final; size and version are then not looked at.
    if (checksum != -1)
        return checksum != AdditiveChecksum(localFile);
    if (size > 0) {
        std::error_code ec;
        const auto localSize = fs::file_size(PathFromUtf8(localFile), ec);
        // Example: size 2048 against a local 2048-byte file gives false, against a 1000-byte one
        // true; a missing or empty local file is never replaced by size.
        if (ec || localSize == 0 || localSize == static_cast<uintmax_t>(size))
            return false;
        return true;
    }
    const auto published = ParseUpdateVersion(Trim(newVersion));
    const auto local = settings.readFileVersion ? settings.readFileVersion(localFile) : std::nullopt;
    // Both versions must parse; if either cannot be read, the file is not fetched.
    return published && local && IsOlderVersion(*local, *published);
}

bool CheckForUpdate(const IniFile& ini, const UpdateSettings& settings)
{
    const std::string localVersion = ExpandControlValue(ini.ReadString("update", "localversion"), settings);
    if (ini.HasKey("update", "date"))
        return LocalFileDate(localVersion) <
               ControlFileDateTime(ini.ReadString("update", "date"), ini.ReadString("update", "time"));
    if (!ini.ReadString("update", "unconditional").empty())
        return true;
    // Unlike NeedsUpdate, an empty localversion here means no update.
    if (localVersion.empty())
        return false;
    const std::string newVersion = ini.ReadString("update", "newversion");
    const int newSize = ini.ReadInteger("update", "newsize", 0);
    const int newChecksum = ini.ReadInteger("update", "newchecksum", -1);
    // With no version, no positive size and no checksum there is nothing to compare, whereas
    // NeedsUpdate would answer newer.
    if (newVersion.empty() && newSize <= 0 && newChecksum == -1)
        return false;
    return NeedsUpdate(newVersion, localVersion, newChecksum, newSize, settings);
}

std::vector<TFileDescription> ReadFileList(const IniFile& ini, const UpdateSettings& settings)
{
    std::vector<TFileDescription> files;
    const int count = ini.ReadInteger("files", "count", 0);
    // At most 1000 sections are read, whatever count says; a zero, negative or unreadable count
    // gives an empty list.
    for (int n = 1; n <= count && n <= 1000; ++n) {
        const std::string section = "file" + std::to_string(n);
        TFileDescription f;
        f.URL = ExpandControlValue(ini.ReadString(section, "url"), settings);
        f.TargetDir = ExpandControlValue(ini.ReadString(section, "targetdir"), settings);
        f.LocalVersion = ExpandControlValue(ini.ReadString(section, "localversion"), settings);
        f.NewVersion = ini.ReadString(section, "newversion");
        f.NewSize = ini.ReadInteger(section, "newsize", 0);
        f.FileSize = ini.ReadInteger(section, "filesize", 0);
        f.NewCheckSum = ini.ReadInteger(section, "newchecksum", -1);
        f.NewDate = ini.ReadString(section, "date");
        f.NewTime = ini.ReadString(section, "time");
        // Trimmed and lowered, so a digest written in capitals reads the same as one in small
        // letters.
        f.Sha256 = Lower(Trim(ini.ReadString(section, "sha256")));
        // Only 1 marks compression; any other number, or text, reads as not compressed.
        f.Compressed = ini.ReadInteger(section, "compressed", 0) == 1;
        files.push_back(std::move(f));
    }
    return files;
}

bool SelectFile(const TFileDescription& f, const UpdateSettings& settings)
{
    if (!f.LocalVersion.empty() && !f.NewDate.empty())
        return !fs::exists(PathFromUtf8(f.LocalVersion)) ||
               LocalFileDate(f.LocalVersion) < ControlFileDateTime(f.NewDate, f.NewTime);
    return NeedsUpdate(f.NewVersion, f.LocalVersion, f.NewCheckSum, f.NewSize, settings);
}
