#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class InstanceLock;

// One running client per user: the first instance holds the instance mark (InstanceLock) and
// listens on a local channel, in a folder private to the user where the system needs one; a later
// one finds the mark taken, asks the first to come forward and stands down.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key names the lock and the socket; the default is per user. They live in the first private
    // folder of folders (see PrivateFolder.h); the default list is DefaultFolders().
    explicit SingleInstance(QString key = DefaultKey(), QObject* parent = nullptr);
    SingleInstance(QString key, std::vector<std::string> folders, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance is running (it has been asked to come forward). False means
    // this process is now the running instance and keeps the lock until it ends.
    bool CheckSingleInstance();

    static QString DefaultKey();
    // $XDG_RUNTIME_DIR; else a folder of this user's in the temporary folder; else one in the
    // user's cache folder, for when another user has taken that name in the shared one. The
    // same order in every instance, so all of them meet in the same place.
    static std::vector<std::string> DefaultFolders();
    // The folder in use, once CheckSingleInstance has run; empty when none was private.
    const QString& Folder() const { return m_folder; }

signals:
    // A later instance asked this one to come forward.
    void ActivationRequested();

private:
    QString m_key;
    std::vector<std::string> m_folders;
    QString m_folder;
    std::unique_ptr<InstanceLock> m_lock;
    QLocalServer m_server;
};
