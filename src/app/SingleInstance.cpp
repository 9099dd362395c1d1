#include "app/SingleInstance.h"

#include "app/PrivateFolder.h"
#include "platform/BlockingWait.h"
#include "platform/InstanceLock.h"
#include "platform/Processes.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>

namespace {
constexpr char ActivateRequest[] = "activate\n";

} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : SingleInstance(std::move(key), DefaultFolders(), parent)
{}

SingleInstance::SingleInstance(QString key, std::vector<std::string> folders, QObject* parent)
    : QObject(parent), m_key(std::move(key)), m_folders(std::move(folders))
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
    return QStringLiteral("Daubmate-%1").arg(QString::fromStdString(CurrentUserKey()));
}

std::vector<std::string> SingleInstance::DefaultFolders()
{
    std::vector<std::string> folders;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        folders.push_back(runtime.toStdString());
    const std::string user = CurrentUserKey();
    folders.push_back(QDir::tempPath().toStdString() + "/daubmate-" + user);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache))
        folders.push_back(cache.toStdString() + "/daubmate-" + QSysInfo::machineHostName().toStdString() + "-" + user);
    return folders;
}

bool SingleInstance::CheckSingleInstance()
{
    try {
        // Lock and socket in a folder nobody else can write to: in a shared folder another user
        // could plant them first and keep the client from starting.
        m_folder = QString::fromStdString(FirstPrivateFolder(m_folders));
        if (m_folder.isEmpty())
            return false; // nowhere safe to meet: behave as the only instance
        // The running client's mark is the semaphore "SemaphoreName"; a client of another key (a
        // test's) has a mark of its own.
        const std::string semaphore = m_key == DefaultKey() ? "SemaphoreName" : m_key.toStdString();
        auto lock = std::make_unique<InstanceLock>(m_folder.toStdString(), m_key.toStdString(), semaphore);
        const QString channel = QString::fromStdString(lock->ChannelName());
        const std::optional<bool> first = lock->TryAcquire();
        if (!first)
            return false; // cannot tell: behave as the only instance
        if (*first) {
            m_lock = std::move(lock);
            QLocalServer::removeServer(channel); // a socket left by a crashed run
            m_server.setSocketOptions(QLocalServer::UserAccessOption);
            m_server.listen(channel);
            return false;
        }

        InstanceLock::AllowOthersToComeForward();
        QLocalSocket socket;
        socket.connectToServer(channel);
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
