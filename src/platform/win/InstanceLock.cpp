/*
 * Allows one running instance per semaphore name. The first process to create the name holds it
 * until its lock object is destroyed, and later processes find that it already exists.
 */
#include "platform/InstanceLock.h"

#include "platform/win/WindowsText.h"

#include <windows.h>

struct InstanceLock::Held
{
    HANDLE semaphore;
};

InstanceLock::InstanceLock(std::string folder, std::string key, std::string semaphore)
    : m_folder(std::move(folder)), m_key(std::move(key)), m_semaphore(std::move(semaphore))
{}

InstanceLock::~InstanceLock()
{
    // Closing the handle frees the name once no other handle to it remains.
    if (m_held)
        ::CloseHandle(m_held->semaphore);
}

std::optional<bool> InstanceLock::TryAcquire()
{
    // When the name is taken, CreateSemaphoreW returns the existing object and sets
    // ERROR_ALREADY_EXISTS, so that case means another holder rather than a failure. nullopt means
    // the system refused to create the semaphore.
    const HANDLE semaphore = ::CreateSemaphoreW(nullptr, 0, 1, WideFromUtf8(m_semaphore).c_str());
    if (semaphore == nullptr)
        return std::nullopt;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(semaphore);
        return false;
    }
    // The handle is kept open until destruction, which keeps the name taken.
    m_held.reset(new Held{semaphore});
    return true;
}

std::string InstanceLock::ChannelName() const
{
    // A named pipe of the user's: the key is per user already.
    return m_key;
}

void InstanceLock::AllowOthersToComeForward()
{
    ::AllowSetForegroundWindow(ASFW_ANY);
}
