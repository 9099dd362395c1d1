#pragma once
#include "markup/PictureCache.h"
#include "markup/QtPicture.h"

#include <QString>
#include <map>
#include <memory>
#include <string>

// The picture cache of one control. "FILE://" pictures are loaded only from inside the
// application folder (markup arrives from the service and from other chat users, so it must not
// read files elsewhere); "RES://" names a picture compiled into the program (":/" + name). GIF,
// JPEG, BMP and ICO are decoded; anything else, metafiles included, draws nothing.
class QtPictureCache : public PictureCache
{
public:
    // appFolder: the folder the program lives in (where the logos are kept).
    explicit QtPictureCache(QString appFolder);
    const MarkupPicture* Find(const std::string& address) override;
    // The folder of the running program.
    static QString ApplicationFolder();

private:
    std::unique_ptr<QtPicture> Load(const std::string& address) const;
    QString m_folder;
    std::map<std::string, std::unique_ptr<QtPicture>> m_pictures;
};
