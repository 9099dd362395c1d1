#pragma once
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One running client per user: the first instance holds a lock file and listens on a local
// socket; a later one finds the lock taken, asks the first to come forward and stands down.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key names the lock and the socket; the default is per user.
    explicit SingleInstance(QString key = DefaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance is running (it has been asked to come forward). False means
    // this process is now the running instance and keeps the lock until it ends.
    bool CheckSingleInstance();

    static QString DefaultKey();

signals:
    // A later instance asked this one to come forward.
    void ActivationRequested();

private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
