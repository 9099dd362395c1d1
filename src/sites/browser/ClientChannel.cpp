#include "sites/browser/ClientChannel.h"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

// What the reader thread and the channel share: the thread may still be blocked in a read when
// the channel goes, so it posts only while the channel says it is there.
struct ClientChannel::Shared
{
    std::mutex Mutex;
    ClientChannel* Channel = nullptr;
};

ClientChannel::ClientChannel(std::function<void(const std::string&)> onLine, std::function<void()> onEnd)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->Channel = this;
    std::thread([shared = m_shared, onLine = std::move(onLine), onEnd = std::move(onEnd)] {
        std::string line;
        bool more = true;
        while (more) {
            more = static_cast<bool>(std::getline(std::cin, line));
            const std::lock_guard<std::mutex> lock(shared->Mutex);
            if (!shared->Channel)
                return;
            if (more)
                QMetaObject::invokeMethod(
                    shared->Channel, [onLine, line] { onLine(line); }, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(shared->Channel, onEnd, Qt::QueuedConnection);
        }
    }).detach();
}

ClientChannel::~ClientChannel()
{
    const std::lock_guard<std::mutex> lock(m_shared->Mutex);
    m_shared->Channel = nullptr;
}

bool ClientChannel::ReadFirstLine(std::string& line)
{
    return static_cast<bool>(std::getline(std::cin, line));
}

void ClientChannel::Say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
