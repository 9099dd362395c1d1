#include "app/SingleInstance.h"

#include "platform/BlockingWait.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace {
constexpr char ActivateRequest[] = "activate\n";

QString LockPath(const QString& key)
{
    QString dir = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                      ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                      : QDir::tempPath();
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + key + QLatin1String(".lock");
}
} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), m_key(std::move(key))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Coming forward waits while a service call is under way.
                if (peer->readAll().startsWith("activate"))
                    BlockingWait::RunWhenIdle(this, [this] { emit ActivationRequested(); });
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultKey()
{
    return QStringLiteral("Daubmate-%1").arg(::getuid());
}

bool SingleInstance::CheckSingleInstance()
{
    try {
        auto lock = std::make_unique<QLockFile>(LockPath(m_key));
        lock->setStaleLockTime(0); // stale only when its owner process is gone
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            QLocalServer::removeServer(m_key); // a socket left by a crashed run
            m_server.setSocketOptions(QLocalServer::UserAccessOption);
            m_server.listen(m_key);
            return false;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return false; // cannot tell: behave as the only instance

        QLocalSocket socket;
        socket.connectToServer(m_key);
        if (socket.waitForConnected(2000)) {
            socket.write(ActivateRequest);
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
        }
        return true;
    } catch (...) {
        return false;
    }
}
