#pragma once
#include <array>
#include <chrono>
#include <httplib.h>
#include <openssl/ssl.h>

// One connection as cpp-httplib's request reader and answer writer see it, over a non-blocking
// socket (and its TLS session, when there is one). Every read and write waits at most until the
// current deadline, so a peer that trickles its request holds its thread for that long only.
// When the server stops (stopFd turns readable) a request already begun gets drainTime more,
// and no further request is waited for.
class ConnectionStream : public httplib::Stream
{
public:
    using Clock = std::chrono::steady_clock;

    // Why a request was cut off before it was read whole.
    enum class Refusal
    {
        None,
        HeadTooLarge, // answered 431
        BodyTooLarge, // answered 413
    };

    ConnectionStream(int fd, SSL* ssl, int stopFd, std::chrono::milliseconds drainTime, size_t maxHeadBytes,
                     size_t maxBodyBytes);

    void SetDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    // The bytes read from here on belong to a new request: its head, then its body, each within
    // its cap. Past a cap reads fail, the request is refused, and what the HTTP layer answers
    // then is dropped in favour of AnswerRefusal.
    void BeginRequest();
    Refusal Refused() const { return m_refusal; }
    // Sends the refusal's answer and lets the peer see it: the sending side is closed and what
    // the peer still sends is read and dropped for a moment, so that closing on unread bytes
    // does not reset the connection before the answer is read.
    void AnswerRefusal();
    // The TLS handshake, by the deadline; true at once for a plain connection.
    bool Handshake();
    // Waits up to idle for the first byte of the next request; false when the peer closed or
    // went quiet, or the server stops.
    bool WaitForRequest(std::chrono::milliseconds idle);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_fd; }

    // The numeric address of a socket's peer; empty when it has none.
    static std::string PeerAddress(int fd);

private:
    enum class Want
    {
        Read,
        Write
    };
    // Waits until the socket is ready or until is passed; false on timeout. A stop of the server
    // ends the wait when idle is set, otherwise it brings the deadline forward to the drain time.
    bool Wait(Want want, Clock::time_point until, bool idle) const;
    // After a TLS call returned result: waits for what TLS wants; false when it failed for good
    // or the wait timed out.
    bool WaitForTls(int result, Clock::time_point until, bool idle) const;
    // Fills the buffer; the byte count, 0 when the peer closed, -1 on error or timeout.
    ssize_t Fill(Clock::time_point until, bool idle);
    bool Buffered() const;
    // Counts bytes handed to the HTTP layer against the caps; false once one is passed.
    bool Count(const char* bytes, size_t size);
    ssize_t Send(const char* ptr, size_t size);

    int m_fd;
    SSL* m_ssl;
    int m_stopFd;
    std::chrono::milliseconds m_drainTime;
    Clock::time_point m_deadline;
    mutable bool m_stopping = false;
    mutable Clock::time_point m_drainDeadline = Clock::time_point::max();
    std::array<char, 4096> m_buffer{};
    size_t m_begin = 0;
    size_t m_end = 0;
    size_t m_maxHeadBytes;
    size_t m_maxBodyBytes;
    bool m_inHead = true;
    size_t m_counted = 0;     // of the head, then of the body
    uint32_t m_lastBytes = 0; // the last four bytes of the head, to see its blank line
    Refusal m_refusal = Refusal::None;
};
