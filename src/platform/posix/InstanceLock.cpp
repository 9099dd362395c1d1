/*
 * A single-instance lock on POSIX: a QLockFile named after the key in the given folder, kept alive
 * in Held for as long as this object holds it.
 */
#include "platform/InstanceLock.h"

#include <QLockFile>
#include <QString>

struct InstanceLock::Held
{
    QLockFile file;
};

InstanceLock::InstanceLock(std::string folder, std::string key, std::string semaphore)
    : m_folder(std::move(folder)), m_key(std::move(key)), m_semaphore(std::move(semaphore))
{}

InstanceLock::~InstanceLock() = default;

std::optional<bool> InstanceLock::TryAcquire()
{
    auto held = std::unique_ptr<Held>(new Held{QLockFile(QString::fromStdString(m_folder + "/" + m_key + ".lock"))});
    held->file.setStaleLockTime(0); // stale only when its owner process is gone
    if (held->file.tryLock(0)) {
        m_held = std::move(held);
        return true;
    }
    // false means another process holds the lock; nullopt means the lock could not be tried at
    // all, for example because of a permission error.
    if (held->file.error() == QLockFile::LockFailedError)
        return false;
    return std::nullopt;
}

std::string InstanceLock::ChannelName() const
{
    return m_folder + "/" + m_key + ".socket";
}

void InstanceLock::AllowOthersToComeForward() {}
