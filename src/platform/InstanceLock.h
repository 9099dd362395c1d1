#pragma once
#include <memory>
#include <optional>
#include <string>

// The mark that the user's client is running, held until the process ends: a lock file in a
// folder private to the user on POSIX systems, a named semaphore (initial count 0, maximum 1) on
// Windows. Also names the local channel on which the running client listens for a later one.
class InstanceLock
{
public:
    // folder: a folder private to the user; key: a name per user; semaphore: the name of the
    // Windows semaphore.
    InstanceLock(std::string folder, std::string key, std::string semaphore);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the mark; false when another process holds it; nothing
    // when that cannot be told.
    std::optional<bool> TryAcquire();

    // The local server name of the running client's channel (QLocalServer).
    std::string ChannelName() const;

    // Lets the running client take the foreground when this process asks it to come forward
    // (Windows gives the foreground only to a process the foreground one allows).
    static void AllowOthersToComeForward();

private:
    struct Held;
    std::string m_folder;
    std::string m_key;
    std::string m_semaphore;
    std::unique_ptr<Held> m_held;
};
