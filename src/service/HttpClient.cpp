#include "service/HttpClient.h"

#include "service/HttpResponseParser.h"
#include "service/Url.h"

#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
class Socket
{
public:
    Socket() = default;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool Connect(const std::string& host, uint16_t port)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
            return false;
        for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0)
                continue;
            int rc;
            do {
                rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
            } while (rc != 0 && errno == EINTR);
            if (rc == 0) {
                m_fd = fd;
                break;
            }
            ::close(fd);
        }
        ::freeaddrinfo(list);
        return m_fd >= 0;
    }

    bool SendAll(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Bytes read, 0 at the end of the connection, -1 on error.
    ssize_t Receive(char* buffer, size_t size)
    {
        ssize_t n;
        do {
            n = ::recv(m_fd, buffer, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

private:
    int m_fd = -1;
};
} // namespace

std::optional<std::string> HttpClient::RequestBytes(const std::string& url) const
{
    const std::optional<ParsedUrl> parsed = ParseUrl(url);
    if (!parsed)
        return std::nullopt;
    // Built by appending: "[" + host prepends, which GCC 12 at -O3 takes for an overlapping copy.
    const bool bracketed = parsed->host.find(':') != std::string::npos;
    std::string host;
    if (bracketed)
        host += '[';
    host += parsed->host;
    if (bracketed)
        host += ']';
    if (parsed->port != 80)
        host.append(":").append(std::to_string(parsed->port));
    std::string request = "GET " + parsed->target + " HTTP/1.1\r\n";
    request += "Content-Type: text/html\r\n";
    request += "Host: " + host + "\r\n";
    request += "Accept: text/html, */*\r\n";
    request += "User-Agent: " + m_options.userAgent + "\r\n";
    for (const auto& [name, value] : m_options.extraHeaders)
        request += name + ": " + value + "\r\n";
    request += "\r\n";
    return request;
}

HttpResult HttpClient::Get(const std::string& url, const BodySink& sink, const Progress& progress)
{
    HttpResult result;
    const std::optional<std::string> request = RequestBytes(url);
    const std::optional<ParsedUrl> parsed = ParseUrl(url);
    Socket socket;
    if (!request || !socket.Connect(parsed->host, parsed->port) || !socket.SendAll(*request))
        return result;

    uint64_t received = 0;
    HttpResponseParser* parserRef = nullptr;
    HttpResponseParser parser([&](std::string_view chunk) {
        received += chunk.size();
        if (progress)
            progress(received, parserRef->ContentLength());
        return !sink || sink(chunk);
    });
    parserRef = &parser;

    std::vector<char> buffer(m_options.blockSize > 0 ? m_options.blockSize : 4096);
    HttpResponseParser::State state = HttpResponseParser::State::Reading;
    while (state == HttpResponseParser::State::Reading) {
        const ssize_t n = socket.Receive(buffer.data(), buffer.size());
        if (n < 0)
            break;
        state = n == 0 ? parser.Finish() : parser.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    result.ok = state == HttpResponseParser::State::Succeeded;
    result.statusLine = parser.StatusLine();
    result.status = parser.StatusCode();
    return result;
}
