#pragma once
#include "server/Storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Where and as whom the census asks: a chat server of the network, the password it takes (the
// shared chat password, or a chat token) and the USER name that goes with it.
struct ChatCensusTarget
{
    std::string host;
    std::string port;
    std::string password;
    std::string user = "0";
    std::string channel = "#daubmate";
};

// Members of the chat channel, asked from a chat server as a client that registers, sends NAMES
// and leaves without ever joining, so nobody's contact list sees it. The channel spans the
// linked servers, so one server's answer counts the whole network. Nothing when the server
// cannot be reached or does not answer within timeout.
std::optional<int64_t> CountChatMembers(const ChatCensusTarget& target, std::chrono::milliseconds timeout);

// Counts the members every interval on a thread of its own and keeps each count in the
// storage (for the numbers) and as the latest (for the metrics).
class ChatCensus
{
public:
    using Clock = std::function<int64_t()>;

    // target is asked anew for each count (a chat token may expire meanwhile).
    ChatCensus(Storage& storage, std::function<ChatCensusTarget()> target, std::chrono::seconds interval, Clock clock);
    ~ChatCensus();
    ChatCensus(const ChatCensus&) = delete;
    ChatCensus& operator=(const ChatCensus&) = delete;

    void Start();
    void Stop();
    // The latest count, while it is no older than two intervals.
    std::optional<int64_t> Latest() const;

private:
    void Run();

    Storage& m_storage;
    std::function<ChatCensusTarget()> m_target;
    std::chrono::seconds m_interval;
    Clock m_clock;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<int64_t> m_latest{-1};
    std::atomic<int64_t> m_latestAt{0};
};
