#include "markup/QtPictureCache.h"

#include "platform/Codec1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {
bool StartsWithNoCase(const std::string& text, const char* upperPrefix)
{
    const size_t n = std::char_traits<char>::length(upperPrefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != upperPrefix[i])
            return false;
    }
    return true;
}

std::unique_ptr<QtPicture> Decode(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    // Since the format is judged by content, a PNG file named with a .gif ending is still
    // rejected.
    if (format != "gif" && format != "jpeg" && format != "jpg" && format != "bmp" && format != "ico")
        return nullptr;
    QImage image = reader.read(); // of an animated GIF, the first frame
    if (image.isNull())
        return nullptr;
    return std::make_unique<QtPicture>(std::move(image));
}
} // namespace

QtPictureCache::QtPictureCache(QString appFolder) : m_folder(std::move(appFolder)) {}

QString QtPictureCache::ApplicationFolder()
{
    return QCoreApplication::applicationDirPath();
}

const MarkupPicture* QtPictureCache::Find(const std::string& address)
{
    auto it = m_pictures.find(address);
    if (it == m_pictures.end())
        it = m_pictures.emplace(address, Load(address)).first;
    return it->second.get();
}

std::unique_ptr<QtPicture> QtPictureCache::Load(const std::string& address) const
{
    if (StartsWithNoCase(address, "RES://"))
        return Decode(":/" + Cp1252ToQString(address.substr(6)));
    if (!StartsWithNoCase(address, "FILE://"))
        return nullptr; // other addresses are kept without a picture
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    if (folder.isEmpty())
        return nullptr;
    QString path = Cp1252ToQString(address.substr(7));
    if (QFileInfo(path).isRelative())
        path = QDir(folder).filePath(path);
    // Resolving links and ".." first means no route leads outside the folder.
    const QString real = QFileInfo(path).canonicalFilePath();
    // The trailing slash keeps out a sibling folder whose name begins the same way. For example, a
    // folder /app rejects /app2/x.gif.
    if (real.isEmpty() || !real.startsWith(folder + "/") || !QFileInfo(real).isFile())
        return nullptr;
    return Decode(real);
}
